import { CheckCircle2, FileAudio, Globe, Upload } from "lucide-react";
import { Spinner } from "../../common/components/Spinner";
import { IMPORT_MAX_BYTES } from "./importApi";
import { uploadPhaseLabel } from "./importFlow";
import { isUploadBusy, type UploadPhase } from "./uploadStore";

export function UploadRecordingDialog({
  fileName,
  size,
  languageLabel,
  phase,
  progress,
  error,
  onChooseAnother,
  onConfirm,
  onCancel,
}: {
  fileName: string;
  size: number | null;
  languageLabel: string;
  phase: UploadPhase;
  progress: number | null;
  error: string | null;
  onChooseAnother: () => void;
  onConfirm: () => void;
  onCancel: () => void;
}) {
  const busy = isUploadBusy(phase);
  const sizeText = size
    ? `${(size / 1_048_576).toFixed(1)} MB`
    : `WAV, MP3 or M4A · max ${IMPORT_MAX_BYTES / 1_048_576} MB`;
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 px-4">
      <div
        role="dialog"
        aria-label="Upload Recording"
        className="w-full max-w-[420px] rounded-3xl bg-white p-6"
      >
        <h2 className="text-[20px] font-bold">Upload Recording</h2>
        <p className="mt-1 text-[13px] text-app-text-secondary">
          We&apos;ll transcribe it, then you can review and save it like any
          other recording.
        </p>
        <p className="mt-3 flex items-center gap-2 text-[13px]">
          <Globe size={16} />
          <span>
            Transcribing in <b>{languageLabel}</b>
          </span>
        </p>
        <button
          type="button"
          disabled={busy}
          onClick={onChooseAnother}
          className="mt-3 flex w-full items-center gap-3 rounded-xl border border-[#E0494A] bg-[#FDF2F2] p-3 text-left disabled:opacity-60"
        >
          <FileAudio size={20} color="#E0494A" />
          <span className="min-w-0 flex-1">
            <span className="block truncate text-[14px] font-semibold">
              {fileName}
            </span>
            <span className="block text-[12px] text-app-text-secondary">
              {sizeText}
            </span>
          </span>
          <CheckCircle2 size={18} color="#E0494A" />
        </button>
        {busy && (
          <div className="mt-3">
            <div className="h-1.5 w-full overflow-hidden rounded-full bg-[#F3F4F6]">
              <div
                data-testid="upload-progress"
                className="h-full bg-[#E0494A]"
                style={{ width: `${progress ?? 0}%` }}
              />
            </div>
            <p
              className="mt-1 text-[12px] text-app-text-secondary"
              data-testid="upload-caption"
            >
              {uploadPhaseLabel(phase, fileName)}
              {progress ? ` ${progress}%` : ""}
            </p>
          </div>
        )}
        {phase === "error" && error && (
          <p role="alert" className="mt-3 text-[13px] text-[#E0494A]">
            {error}
          </p>
        )}
        <button
          type="button"
          disabled={busy}
          onClick={onConfirm}
          className="mt-4 flex w-full items-center justify-center gap-2 rounded-2xl py-3 font-semibold text-white"
          style={{ background: busy ? "#E5E7EB" : "#E0494A" }}
        >
          {busy ? (
            <Spinner />
          ) : (
            <>
              <Upload size={16} /> Upload &amp; Transcribe
            </>
          )}
        </button>
        <button
          type="button"
          onClick={onCancel}
          className="mt-2 w-full py-2 text-[14px] text-app-text-secondary"
        >
          Cancel
        </button>
      </div>
    </div>
  );
}
