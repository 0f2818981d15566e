import type { ReactNode } from "react";
import { useNavigate } from "react-router-dom";
import { stat } from "../../native/fs";
import { languageLabel } from "../../session/language/languages";
import { useLanguageStore } from "../../session/language/languageStore";
import { SaveRecordingDialog } from "../dialogs/SaveRecordingDialog";
import {
  defaultUploadName,
  discardUpload,
  fileNameOf,
  pickAudioFile,
  saveUploadedRecording,
  startAudioImport,
} from "./importFlow";
import { UploadRecordingDialog } from "./UploadRecordingDialog";
import {
  isUploadBusy,
  usePickedImportStore,
  useUploadStore,
} from "./uploadStore";

export function UploadRecordingButton({
  renderTrigger,
  onBeforePick,
}: {
  renderTrigger?: (trigger: {
    onClick: () => void;
    busy: boolean;
  }) => ReactNode;
  onBeforePick?: () => boolean;
}) {
  const navigate = useNavigate();
  const phase = useUploadStore((s) => s.phase);
  const progress = useUploadStore((s) => s.progress);
  const error = useUploadStore((s) => s.error);
  const storeFileName = useUploadStore((s) => s.fileName);
  const language = useLanguageStore((s) => s.language);
  const picked = usePickedImportStore((s) => s.picked);
  const setPicked = usePickedImportStore((s) => s.setPicked);
  const busy = isUploadBusy(phase);

  const pick = async () => {
    const path = await pickAudioFile();
    if (!path) return;
    let size: number | null = null;
    try {
      size = (await stat(path)).size;
    } catch {
      size = null;
    }
    setPicked({ path, name: fileNameOf(path), size });
  };
  const onClick = () => {
    if (onBeforePick && !onBeforePick()) return;
    void pick();
  };
  const forget = () => setPicked(null);

  return (
    <>
      {renderTrigger ? (
        renderTrigger({ onClick, busy })
      ) : (
        <button type="button" disabled={busy} onClick={onClick}>
          Upload a recording
        </button>
      )}
      {picked && phase !== "ready" && phase !== "saving" && (
        <UploadRecordingDialog
          fileName={picked.name}
          size={picked.size}
          languageLabel={languageLabel(language)}
          phase={phase}
          progress={progress}
          error={error}
          onChooseAnother={() => void pick()}
          onConfirm={() => void startAudioImport(picked.path)}
          onCancel={() => {
            void discardUpload();
            forget();
          }}
        />
      )}
      {picked && (phase === "ready" || phase === "saving") && (
        <SaveRecordingDialog
          defaultName={defaultUploadName(storeFileName)}
          previewUrl={null}
          saving={phase === "saving"}
          error={error}
          photosAllowed={false}
          attachments={[]}
          onAddAttachment={() => undefined}
          onRemoveAttachment={() => undefined}
          onDiscard={() => {
            void discardUpload();
            forget();
          }}
          onSave={async (name, tags, location) => {
            if (await saveUploadedRecording(name, tags, location)) {
              forget();
              navigate("/history");
            }
          }}
        />
      )}
    </>
  );
}
