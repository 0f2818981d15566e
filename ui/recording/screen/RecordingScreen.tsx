import { useEffect, useState } from "react";
import { useNavigate } from "react-router-dom";
import { useShallow } from "zustand/react/shallow";
import {
  Camera,
  Minimize2,
  Pause,
  Play,
  ShieldCheck,
  Trash2,
} from "lucide-react";
import { useAuthStore } from "../../session/auth/authStore";
import { AlertDialog } from "../../common/alerts/AlertDialog";
import { minimizeMainToFloater } from "../../common/windows/floaterWindow";
import { settledStatus } from "../session/settledStatus";
import { DiscardRecordingDialog } from "../dialogs/DiscardRecordingDialog";
import { SaveRecordingDialog } from "../dialogs/SaveRecordingDialog";
import { recorder } from "../session/recorder";
import { defaultMeetingTitle } from "../session/recordingLimits";
import { useRecordingStore } from "../store/recordingStore";
import { formatElapsed } from "./formatElapsed";
import { LevelMeter } from "./LevelMeter";
import { MicrophoneHelp } from "./MicrophoneHelp";
import { capturePhoto, MAX_SESSION_PHOTOS } from "./photoCapture";
import { TranscriptPanel } from "./TranscriptPanel";

const HANDOVER_TOOLTIP =
  "Hide the app and show only a small floating control bar — handy mid-meeting or on a screen share";

function Overlay({ title, text }: { title: string; text: string }) {
  return (
    <div className="fixed inset-0 z-40 flex items-center justify-center bg-black/50">
      <div
        role="status"
        className="flex flex-col items-center gap-2 rounded-2xl bg-white px-8 py-6 shadow-xl"
      >
        <span className="h-8 w-8 animate-spin rounded-full border-4 border-app-primary border-t-transparent" />
        <p className="font-semibold">{title}</p>
        <p className="text-sm text-app-text-secondary">{text}</p>
      </div>
    </div>
  );
}

function IdleView({
  error,
  micBlocked,
}: {
  error: string | null;
  micBlocked: boolean;
}) {
  const navigate = useNavigate();
  return (
    <div className="flex h-full flex-col items-center justify-center gap-4 px-6 text-center">
      {error && (
        <div
          role="alert"
          className="flex max-w-md flex-col gap-3 rounded-xl bg-red-50 p-4 text-red-700"
        >
          <p>{error}</p>
          {micBlocked && <MicrophoneHelp />}
        </div>
      )}
      <button
        type="button"
        onClick={() => navigate("/")}
        className="text-sm text-app-primary underline"
      >
        Back to Home
      </button>
    </div>
  );
}

/** The running recording: timer, meter, controls, photos, live transcript and the save step. */
export function RecordingScreen() {
  const navigate = useNavigate();
  // Everything the screen shows but the levels: the meter follows those by itself, so a level
  // tick does not render the screen.
  const s = useRecordingStore(
    useShallow((state) => ({
      status: state.status,
      error: state.error,
      micBlocked: state.micBlocked,
      durationSeconds: state.durationSeconds,
      previewUrl: state.previewUrl,
      sessionAttachments: state.sessionAttachments,
      finalText: state.finalText,
      interimText: state.interimText,
      transcriptNotice: state.transcriptNotice,
      processingMessage: state.processingMessage,
      removeSessionAttachment: state.removeSessionAttachment,
    })),
  );
  const user = useAuthStore((a) => a.user);
  const [discardOpen, setDiscardOpen] = useState(false);
  const [photoError, setPhotoError] = useState<string | null>(null);
  const [limitOpen, setLimitOpen] = useState(false);

  useEffect(() => {
    void useAuthStore.getState().refreshUser();
  }, []);

  const addPhoto = async () => {
    setPhotoError(null);
    const state = useRecordingStore.getState();
    const result = await capturePhoto(
      state.sessionAttachments.length,
      state.durationSeconds,
    );
    if (result.kind === "limit") setLimitOpen(true);
    else if (result.kind === "error") setPhotoError(result.message);
    else if (result.kind === "added")
      state.addSessionAttachment(result.attachment);
  };

  const discard = async () => {
    await recorder.discard();
    navigate("/");
  };

  if (s.status === "idle")
    return <IdleView error={s.error} micBlocked={s.micBlocked} />;

  const paused = s.status === "paused";
  const reviewing = s.status === "reviewing" || s.status === "finalizing";
  return (
    <div className="flex h-full flex-col items-center">
      <header className="flex w-full items-center gap-2 px-5 py-4">
        <span
          className="h-3 w-3 rounded-full bg-[#E85D4F]"
          style={{ opacity: paused ? 0.45 : 1 }}
        />
        <span className="font-semibold">{paused ? "Paused" : "Recording"}</span>
        <span className="ml-auto flex items-center gap-1 rounded-full bg-green-50 px-3 py-1 text-xs text-[#256029]">
          <ShieldCheck size={14} />
          Secure &amp; Encrypted
        </span>
        {(s.status === "recording" || paused) && (
          <button
            type="button"
            title={HANDOVER_TOOLTIP}
            aria-label={HANDOVER_TOOLTIP}
            onClick={() => void minimizeMainToFloater()}
            className="flex h-8 w-8 items-center justify-center rounded-full border border-app-border"
          >
            <Minimize2 size={16} />
          </button>
        )}
      </header>
      <p data-testid="elapsed" className="text-[42px] font-bold tabular-nums">
        {formatElapsed(s.durationSeconds)}
      </p>
      <LevelMeter paused={paused} />
      <div className="my-5 flex items-center gap-8">
        <button
          type="button"
          title="Discard"
          aria-label="Discard"
          onClick={() => setDiscardOpen(true)}
          className="flex h-14 w-14 items-center justify-center rounded-full border border-app-border"
        >
          <Trash2 size={20} />
        </button>
        <button
          type="button"
          title="Stop"
          aria-label="Stop"
          onClick={() => void recorder.stop()}
          className="flex h-[90px] w-[90px] items-center justify-center rounded-full bg-app-primary"
        >
          <span className="h-[18px] w-[18px] bg-white" />
        </button>
        <button
          type="button"
          title={s.status === "recording" ? "Pause" : "Resume"}
          aria-label={s.status === "recording" ? "Pause" : "Resume"}
          onClick={() =>
            s.status === "recording" ? recorder.pause() : void recorder.resume()
          }
          className="flex h-14 w-14 items-center justify-center rounded-full border border-app-border"
        >
          {s.status === "recording" ? <Pause size={20} /> : <Play size={20} />}
        </button>
      </div>
      {s.error && !reviewing && (
        <p className="mb-2 text-sm text-red-600">{s.error}</p>
      )}
      {user && (
        <div className="mb-4 flex flex-col items-center gap-2">
          <div className="flex items-center gap-2">
            <span className="rounded bg-[#FF6B6B] px-1.5 text-[10px] font-bold text-white">
              NEW
            </span>
            <button
              type="button"
              onClick={() => void addPhoto()}
              className="flex h-[52px] items-center gap-2 rounded-xl px-5 font-semibold text-[#E0494A]"
              style={{ border: "1.5px solid #F76C6C", background: "#FDF2F2" }}
            >
              <Camera size={18} color="#E0494A" />
              Capture Photo
            </button>
          </div>
          <p className="text-xs text-app-text-secondary">
            Saved to transcript at the current time ·{" "}
            <strong>{formatElapsed(s.durationSeconds)}</strong>
          </p>
          {s.sessionAttachments.length > 0 && (
            <>
              <p className="text-xs text-app-text-secondary">
                Captured this session · {s.sessionAttachments.length}
              </p>
              <div className="flex flex-wrap justify-center gap-2">
                {s.sessionAttachments.map((a) => (
                  <div
                    key={a.id}
                    className="relative h-[58px] w-[58px] overflow-hidden rounded-lg"
                  >
                    <img
                      src={a.previewUrl}
                      alt={a.fileName}
                      className="h-full w-full object-cover"
                    />
                    <span className="absolute bottom-0 left-0 bg-black/60 px-1 text-[10px] text-white">
                      {formatElapsed(a.timestampSec)}
                    </span>
                  </div>
                ))}
              </div>
            </>
          )}
        </div>
      )}
      <div className="mt-auto w-full">
        <TranscriptPanel
          finalText={s.finalText}
          interimText={s.interimText}
          notice={s.transcriptNotice}
        />
      </div>
      {s.status === "connecting" && (
        <Overlay
          title="Connecting..."
          text="Getting your recording session ready"
        />
      )}
      {s.status === "stopping" && (
        <Overlay
          title="Processing..."
          text={s.processingMessage ?? "Cleaning audio"}
        />
      )}
      {reviewing && (
        <SaveRecordingDialog
          defaultName={defaultMeetingTitle()}
          previewUrl={s.previewUrl}
          saving={s.status === "finalizing"}
          error={s.error}
          photosAllowed={Boolean(user)}
          attachments={s.sessionAttachments}
          onAddAttachment={() => void addPhoto()}
          onRemoveAttachment={(id) => s.removeSessionAttachment(id)}
          onDiscard={() => void discard()}
          onSave={(name, tags, location) => {
            recorder.saveInBackground(name, tags, location);
            // Home once the audio is on disk; a failed write stays here with the dialog.
            void settledStatus().then(
              (status) => status === "idle" && navigate("/"),
            );
          }}
        />
      )}
      {discardOpen && (
        <DiscardRecordingDialog
          onCancel={() => setDiscardOpen(false)}
          onConfirm={() => {
            setDiscardOpen(false);
            void discard();
          }}
        />
      )}
      {limitOpen && (
        <AlertDialog
          type="info"
          title="Attachment Limit"
          message={`You can attach up to ${MAX_SESSION_PHOTOS} files to a recording. Remove one to add another.`}
          buttons={[
            {
              label: "OK",
              style: "primary",
              onClick: () => setLimitOpen(false),
            },
          ]}
          onClose={() => setLimitOpen(false)}
        />
      )}
      {photoError !== null && (
        <AlertDialog
          type="error"
          title="Photo Error"
          message={photoError}
          buttons={[
            {
              label: "OK",
              style: "primary",
              onClick: () => setPhotoError(null),
            },
          ]}
          onClose={() => setPhotoError(null)}
        />
      )}
    </div>
  );
}
