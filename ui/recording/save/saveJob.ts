import { autoSummarize } from "../../library/api/autoSummarize";
import { invalidateRecordings } from "../../library/api/cache";
import type { TranscriptSegment } from "../../library/api/transcript";
import {
  registerLocalRecording,
  uploadAttachment,
  uploadRecordingToCloud,
} from "../../library/api/saveCalls";
import { useAuthStore } from "../../session/auth/authStore";
import { resolveSaveDestination } from "../../session/storage/saveDestination";
import {
  cloudProviderOf,
  type StorageLocation,
} from "../../session/storage/storageLocation";
import {
  deleteLocalFiles,
  saveAttachmentLocally,
  saveRecordingLocally,
  type LocalRecordingPaths,
} from "../storage/localFolder";
import {
  markPendingRefused,
  patchPendingEntry,
  queuePendingRecording,
  removePendingEntry,
  type ParkedAttachment,
  type PendingSyncKind,
} from "../pendingSync/pendingEntries";
import {
  clearSaveInFlight,
  markSaveInFlight,
} from "../pendingSync/savesInFlight";
import {
  isServiceUnreachable,
  needsSignIn,
  showSavedOnDeviceNotice,
  syncErrorText,
} from "../pendingSync/syncErrors";

export const LIVE_AUDIO_FILE_NAME = "recording.wav";
export const LIVE_RECORDING_TYPE = "live";
export const SIGNED_OUT_SAVE_TEXT =
  "You're signed out — sign in again to save this recording.";

/** A photo of the session with its bytes, as the save job keeps it. */
export interface SaveJobAttachment {
  id: string;
  fileName: string;
  contentType: string;
  bytes: Uint8Array;
  timestampSec: number;
}

/** Everything a save needs, taken before the session is released. */
export interface RecordingSaveJob {
  title: string;
  tags: string[];
  destinationOverride: StorageLocation | null;
  wav: Blob | null;
  recordingId: string;
  language: string;
  segments: TranscriptSegment[];
  durationSeconds: number;
  attachments: SaveJobAttachment[];
  /** The user who recorded it: the recording is kept and queued for them even after a sign-out. */
  userId: string | null;
}

/**
 * "saved": registered or uploaded; "deferred": kept on this computer and queued because the
 * service could not be reached (or the session ended); "deferred-refused": kept and queued
 * because the service refused it; "empty": there was no audio, nothing was written.
 */
export type SaveOutcome = "saved" | "deferred" | "deferred-refused" | "empty";

/** The recording on disk and in the queue, before anything that can fail or hang on the network. */
export interface DurableSave {
  userId: string;
  paths: LocalRecordingPaths;
  idempotencyKey: string;
}

function currentUserId(): string | null {
  const id = useAuthStore.getState().user?.id;
  return id === undefined || id === null ? null : String(id);
}

function quoted(title: string): string {
  return `"${title}"`;
}

/**
 * Writes the audio and transcript to the user's recordings folder and queues the recording, so
 * that a failure, a hang or a crash afterwards loses nothing.
 */
export async function persistSaveJob(
  job: RecordingSaveJob,
  audio: Uint8Array | Blob,
): Promise<DurableSave> {
  const userId = job.userId;
  if (userId === null) throw new Error(SIGNED_OUT_SAVE_TEXT);
  const paths = await saveRecordingLocally({
    userId,
    recordingId: job.recordingId,
    audioBytes: audio,
    audioFileName: LIVE_AUDIO_FILE_NAME,
    content: { segments: job.segments, summary: null, action_items: null },
  });
  const idempotencyKey = crypto.randomUUID();
  await queuePendingRecording(
    pendingEntryOf(
      job,
      userId,
      "register-local",
      paths,
      undefined,
      [],
      idempotencyKey,
    ),
  );
  return { userId, paths, idempotencyKey };
}

function pendingEntryOf(
  job: RecordingSaveJob,
  userId: string,
  kind: PendingSyncKind,
  paths: LocalRecordingPaths,
  cloudProvider: string | undefined,
  attachments: ParkedAttachment[],
  idempotencyKey: string,
) {
  return {
    id: job.recordingId,
    userId,
    kind,
    title: job.title,
    tags: job.tags,
    audioPath: paths.audioPath,
    audioFileName: LIVE_AUDIO_FILE_NAME,
    transcriptPath: paths.transcriptPath,
    durationSeconds: job.durationSeconds,
    language: job.language,
    recordingType: LIVE_RECORDING_TYPE,
    createdAt: new Date().toISOString(),
    ...(cloudProvider !== undefined ? { cloudProvider } : {}),
    attachments,
    idempotencyKey,
  };
}

export interface DeferDetails {
  kind: PendingSyncKind;
  audioPath: string;
  transcriptPath: string;
  cloudProvider?: string;
  idempotencyKey?: string;
}

/** Keeps the job on this computer in the pending-sync queue, its photos parked beside it. */
export async function deferSave(
  job: RecordingSaveJob,
  userId: string,
  details: DeferDetails,
): Promise<void> {
  const parked: ParkedAttachment[] = [];
  for (const photo of job.attachments) {
    try {
      const path = await saveAttachmentLocally({
        userId,
        recordingId: job.recordingId,
        attachmentId: photo.id,
        fileName: photo.fileName,
        bytes: photo.bytes,
      });
      parked.push({
        path,
        fileName: photo.fileName,
        contentType: photo.contentType,
        timestampSec: photo.timestampSec,
      });
    } catch (error) {
      console.error(
        "[recording] could not park a session attachment for later upload:",
        photo.fileName,
        error,
      );
    }
  }
  await queuePendingRecording(
    pendingEntryOf(
      job,
      userId,
      details.kind,
      { audioPath: details.audioPath, transcriptPath: details.transcriptPath },
      details.kind === "upload-cloud" ? details.cloudProvider : undefined,
      parked,
      details.idempotencyKey ?? crypto.randomUUID(),
    ),
  );
  console.warn(
    `[recording] backend unreachable — ${quoted(job.title)} kept on this device, sync queued`,
  );
}

async function uploadSessionAttachments(
  job: RecordingSaveJob,
  recordingId: string,
): Promise<void> {
  for (const photo of job.attachments) {
    try {
      await uploadAttachment({
        recordingId,
        bytes: photo.bytes,
        fileName: photo.fileName,
        contentType: photo.contentType,
        timestampSec: photo.timestampSec,
      });
    } catch (error) {
      console.error(
        "[recording] session attachment upload failed:",
        photo.fileName,
        error,
      );
    }
  }
}

function finalIdOf(
  record: { id?: unknown } | null | undefined,
  fallback: string,
): string {
  return record?.id !== undefined && record.id !== null
    ? String(record.id)
    : fallback;
}

/** Hands a recording that is already on disk and queued to the service. */
export async function deliverSaveJob(
  job: RecordingSaveJob,
  durable: DurableSave,
): Promise<SaveOutcome> {
  const { userId, paths, idempotencyKey } = durable;
  markSaveInFlight(job.recordingId);
  try {
    // Only the user who recorded it may send it; anyone else (or nobody) leaves it queued for them.
    if (currentUserId() !== userId || !useAuthStore.getState().token) {
      await deferSave(job, userId, {
        kind: "register-local",
        ...paths,
        idempotencyKey,
      });
      return "deferred";
    }
    const destination = await resolveSaveDestination(
      job.destinationOverride ?? undefined,
    );
    const cloudProvider =
      destination === "local" ? undefined : cloudProviderOf(destination);
    const kind: PendingSyncKind = cloudProvider
      ? "upload-cloud"
      : "register-local";
    if (cloudProvider)
      await patchPendingEntry(job.recordingId, { kind, cloudProvider });
    let finalId = job.recordingId;
    try {
      if (cloudProvider) {
        const record = await uploadRecordingToCloud({
          recordingId: job.recordingId,
          bytes: new Uint8Array(await job.wav!.arrayBuffer()),
          fileName: LIVE_AUDIO_FILE_NAME,
          title: job.title,
          tags: job.tags,
          durationSeconds: job.durationSeconds,
          segments: job.segments,
          recordingType: LIVE_RECORDING_TYPE,
          language: job.language,
          cloudProvider,
          idempotencyKey,
        });
        finalId = finalIdOf(record, job.recordingId);
      } else {
        const record = await registerLocalRecording({
          id: job.recordingId,
          fileName: job.title,
          fileTags: job.tags,
          audioPath: paths.audioPath,
          transcriptPath: paths.transcriptPath,
          durationSeconds: job.durationSeconds,
          language: job.language,
          recordingType: LIVE_RECORDING_TYPE,
        });
        finalId = finalIdOf(record, job.recordingId);
      }
    } catch (error) {
      const refused = !isServiceUnreachable(error) && !needsSignIn(error);
      await deferSave(job, userId, {
        kind,
        ...paths,
        cloudProvider,
        idempotencyKey,
      });
      if (!refused) return "deferred";
      console.warn(
        `[recording] ${cloudProvider ? "cloud upload" : "registration"} refused — ${quoted(job.title)} kept on this device as a pending ${cloudProvider ? "upload" : "registration"}:`,
        error,
      );
      showSavedOnDeviceNotice(error);
      try {
        await markPendingRefused(job.recordingId, syncErrorText(error), {
          alerted: true,
          countAttempt: true,
        });
      } catch (markError) {
        console.error(
          "[recording] could not mark the refused upload:",
          markError,
        );
      }
      return "deferred-refused";
    }
    await removePendingEntry(job.recordingId);
    // The device copy of a cloud recording was only there until the upload succeeded.
    if (cloudProvider) await deleteLocalFiles(paths);
    invalidateRecordings();
    void autoSummarize({
      recordingId: finalId,
      segments: job.segments,
      language: job.language,
      localTranscriptPath: cloudProvider ? undefined : paths.transcriptPath,
    });
    await uploadSessionAttachments(job, finalId);
    return "saved";
  } finally {
    clearSaveInFlight(job.recordingId);
  }
}

/** Performs the whole save: on disk and queued first, then to the service. */
export async function runSaveJob(job: RecordingSaveJob): Promise<SaveOutcome> {
  if (!job.wav) return "empty";
  // The WAV goes to disk in pieces straight from its blob: no second copy of a long recording.
  const durable = await persistSaveJob(job, job.wav);
  return deliverSaveJob(job, durable);
}
