import { useState } from "react";
import { ChevronRight, CloudUpload, X } from "lucide-react";
import { useAuthStore } from "../../session/auth/authStore";
import { isEnterprisePlan } from "../../session/auth/roles";
import { Spinner } from "../../common/components/Spinner";
import {
  mustUseCloud,
  type RecordingPolicy,
} from "../../session/storage/recordingPolicy";
import {
  fetchGoogleDriveStatus,
  fetchOneDriveStatus,
  fetchRecordingPolicy,
} from "../../session/storage/storageApi";
import { AlertDialog } from "../../common/alerts/AlertDialog";
import type { AlertType } from "../../common/alerts/alertStore";
import { removePendingEntry } from "../../recordings/pendingSync/pendingEntries";
import { refreshPendingView } from "../../recordings/pendingSync/pendingSyncStore";
import { deleteLocalFiles } from "../../recordings/local/localFolder";
import { uploadRecordingToCloud } from "../../recordings/api/saveCalls";
import {
  recordingTags,
  type RecordingInfo,
} from "../../recordings/model/recordingTypes";
import { normalizeSegments } from "../../recordings/model/transcript";
import { cloudTargetsFor } from "./cloudTargets";
import { readOwnLocalRecording } from "./localRecordingFiles";
import type { CloudTarget } from "./shareApi";

interface Notice {
  type: AlertType;
  title: string;
  message: string;
  moved: boolean;
}

function placeName(target: CloudTarget): string {
  if (target.id === "onedrive") return "OneDrive";
  if (target.id === "google") return "Google Drive";
  return isEnterprisePlan(useAuthStore.getState().user)
    ? "your organization's storage"
    : "TavroDrive";
}

export function MoveToCloudButton({
  recording,
  onMoved,
}: {
  recording: RecordingInfo;
  onMoved: () => void;
}) {
  const [checking, setChecking] = useState(false);
  const [moving, setMoving] = useState(false);
  const [choices, setChoices] = useState<CloudTarget[] | null>(null);
  const [notice, setNotice] = useState<Notice | null>(null);

  const move = async (target: CloudTarget) => {
    setChoices(null);
    setMoving(true);
    try {
      const local = await readOwnLocalRecording(
        recording.file_url,
        recording.transcript_location,
      );
      if (!local.audio)
        throw new Error(
          "This recording's audio file could not be found on this device.",
        );
      const fileName =
        local.audioPath?.split(/[/\\]/).pop() || recording.file_name;
      await uploadRecordingToCloud({
        recordingId: String(recording.id),
        bytes: local.audio,
        fileName,
        title: recording.file_name,
        tags: recordingTags(recording),
        durationSeconds: recording.duration ?? 0,
        segments: normalizeSegments(local.transcript?.segments ?? []),
        summary: local.transcript?.summary ?? null,
        actionItems: local.transcript?.action_items ?? null,
        ...(recording.language ? { language: recording.language } : {}),
        recordingType: recording.recording_type ?? "live",
        cloudProvider: target.id,
      });
      // Only after the upload succeeded, and only files inside the user's own folder.
      await deleteLocalFiles({
        audioPath: local.audioPath,
        transcriptPath: local.transcriptPath,
      });
      if (recording.pending_sync) {
        await removePendingEntry(String(recording.id));
        refreshPendingView();
      }
      setNotice({
        type: "success",
        title: "Moved to Cloud ✓",
        message: `"${recording.file_name}" has been moved to ${placeName(target)}. The local copy has been removed.`,
        moved: true,
      });
    } catch (failure) {
      setNotice({
        type: "error",
        title: "Move Failed",
        message:
          failure instanceof Error && failure.message
            ? failure.message
            : "Failed to move recording to cloud",
        moved: false,
      });
    } finally {
      setMoving(false);
    }
  };

  const press = async () => {
    if (checking || moving) return;
    setChecking(true);
    try {
      const [oneDrive, google, policy] = await Promise.all([
        fetchOneDriveStatus()
          .then((s) => s?.connected === true)
          .catch(() => false),
        fetchGoogleDriveStatus()
          .then((s) => s?.connected === true)
          .catch(() => false),
        fetchRecordingPolicy().catch((): RecordingPolicy | null => null),
      ]);
      const targets = cloudTargetsFor(oneDrive, google, policy).filter(
        (t) => t.connected,
      );
      if (targets.length === 0)
        setNotice({
          type: "info",
          title: "No Cloud Storage Connected",
          message: mustUseCloud(policy)
            ? "Your organization has not configured storage yet. Please ask your administrator to connect it from the enterprise dashboard."
            : "Connect a cloud storage provider in Settings to move recordings.",
          moved: false,
        });
      else if (targets.length === 1) void move(targets[0]!);
      else setChoices(targets);
    } finally {
      setChecking(false);
    }
  };

  return (
    <>
      <button
        type="button"
        disabled={checking || moving}
        onClick={() => void press()}
        className="flex items-center justify-center gap-2 rounded-2xl border-2 border-app-primary px-4 py-2.5 font-semibold text-app-primary disabled:opacity-60"
      >
        {checking || moving ? <Spinner /> : <CloudUpload size={18} />}
        {checking
          ? "Checking storage..."
          : moving
            ? "Moving to Cloud..."
            : "Move to Cloud"}
      </button>
      {choices && (
        <div
          className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 px-4"
          onClick={() => setChoices(null)}
        >
          <div
            role="dialog"
            aria-label="Move to Cloud"
            className="w-full max-w-[380px] rounded-3xl bg-white p-6"
            onClick={(e) => e.stopPropagation()}
          >
            <div className="flex items-center">
              <h2 className="flex-1 text-[18px] font-bold">Move to Cloud</h2>
              <button
                type="button"
                aria-label="Close"
                onClick={() => setChoices(null)}
              >
                <X size={20} />
              </button>
            </div>
            <p className="mt-2 text-[13px] text-app-text-secondary">
              Select a cloud storage to move this recording to. The local copy
              will be removed after upload.
            </p>
            <div className="mt-3 flex flex-col gap-2">
              {choices.map((target) => (
                <button
                  key={target.id}
                  type="button"
                  onClick={() => void move(target)}
                  className="flex items-center justify-between rounded-xl border border-app-border px-4 py-3 text-left"
                >
                  {target.name}
                  <ChevronRight size={18} />
                </button>
              ))}
            </div>
          </div>
        </div>
      )}
      {notice && (
        <AlertDialog
          type={notice.type}
          title={notice.title}
          message={notice.message}
          buttons={[
            {
              label: "OK",
              style: notice.type === "success" ? "success" : "primary",
              onClick: () => {
                const moved = notice.moved;
                setNotice(null);
                if (moved) onMoved();
              },
            },
          ]}
          onClose={() => setNotice(null)}
        />
      )}
    </>
  );
}
