import { autoSummarize } from "../../recordings/api/autoSummarize";
import { invalidateRecordings } from "../../recordings/api/cache";
import type { TranscriptSegment } from "../../recordings/model/transcript";
import {
  registerLocalRecording,
  uploadAttachment,
  uploadRecordingToCloud,
} from "../../recordings/api/saveCalls";
import { useAuthStore } from "../../session/auth/authStore";
import {
  bindCurrentSession,
  isStillCurrent,
  type BoundSession,
} from "../../session/api/boundSession";
import { resolveSaveDestination } from "../../session/storage/saveDestination";
import {
  cloudProviderOf,
  effectiveStoragePreference,
  type StorageLocation,
} from "../../session/storage/storageLocation";
import { useStoragePreferenceStore } from "../../session/storage/storagePreferenceStore";
import {
  saveAttachmentLocally,
  saveRecordingLocally,
  type LocalRecordingPaths,
} from "../../recordings/local/localFolder";
import {
  markPendingRefused,
  queuePendingRecording,
  removePendingEntry,
  retargetPendingEntry,
  type ParkedAttachment,
  type PendingSyncKind,
} from "../../recordings/pendingSync/pendingEntries";
import {
  clearSaveInFlight,
  markSaveInFlight,
} from "../../recordings/pendingSync/savesInFlight";
import {
  keepForLaterRun,
  sendParkedPhotos,
  settleDelivery,
} from "../../recordings/pendingSync/entryProgress";
import {
  isBusyAnswer,
  isServiceUnreachable,
  needsSignIn,
  showSavedOnDeviceNotice,
  syncErrorText,
} from "../../recordings/pendingSync/syncErrors";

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
  /** Where the queued entry sends it. */
  target: SaveTarget;
  /** The photos parked beside the audio, in order (a photo that could not be parked has none). */
  parked: ParkedPhoto[];
}

/** Where a recording goes, as the queue names it. */
export interface SaveTarget {
  kind: PendingSyncKind;
  cloudProvider?: string;
}

function targetOf(destination: StorageLocation): SaveTarget {
  return destination === "local"
    ? { kind: "register-local" }
    : { kind: "upload-cloud", cloudProvider: cloudProviderOf(destination) };
}

/** The place the user chose (the dialog's choice, else their preference); the policy check may change it later. */
export function chosenTarget(job: RecordingSaveJob): SaveTarget {
  return targetOf(
    job.destinationOverride ??
      effectiveStoragePreference(
        useStoragePreferenceStore.getState().preference,
      ),
  );
}

function currentUserId(): string | null {
  const id = useAuthStore.getState().user?.id;
  return id === undefined || id === null ? null : String(id);
}

function quoted(title: string): string {
  return `"${title}"`;
}

/**
 * Writes the audio, transcript and photos to the user's recordings folder and queues the
 * recording for the place the user chose, so that a failure, a hang or a crash afterwards loses
 * nothing. The save is marked in flight before the entry is stored, so no sync run works on it
 * while this save goes on; `deliverSaveJob` ends the mark.
 */
export async function persistSaveJob(
  job: RecordingSaveJob,
  bytes: Uint8Array | Blob,
): Promise<DurableSave> {
  const userId = job.userId;
  if (userId === null) throw new Error(SIGNED_OUT_SAVE_TEXT);
  await markSaveInFlight(job.recordingId);
  try {
    const paths = await saveRecordingLocally({
      userId,
      recordingId: job.recordingId,
      audioBytes: bytes,
      audioFileName: LIVE_AUDIO_FILE_NAME,
      content: { segments: job.segments, summary: null, action_items: null },
    });
    const parked = await parkAttachments(job, userId);
    const idempotencyKey = crypto.randomUUID();
    const target = chosenTarget(job);
    await queuePendingRecording(
      pendingEntryOf(
        job,
        userId,
        target,
        paths,
        parked.map(({ attachment }) => attachment),
        idempotencyKey,
      ),
    );
    return { userId, paths, idempotencyKey, target, parked };
  } catch (error) {
    clearSaveInFlight(job.recordingId);
    throw error;
  }
}

/** A photo of the session as it is parked on disk. */
interface ParkedPhoto {
  photoId: string;
  attachment: ParkedAttachment;
}

/** Writes each photo beside the audio; one that cannot be written is logged and left out. */
async function parkAttachments(
  job: RecordingSaveJob,
  userId: string,
): Promise<ParkedPhoto[]> {
  const parked: ParkedPhoto[] = [];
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
        photoId: photo.id,
        attachment: {
          path,
          fileName: photo.fileName,
          contentType: photo.contentType,
          timestampSec: photo.timestampSec,
        },
      });
    } catch (error) {
      console.error(
        "[recording] could not park a session attachment for later upload:",
        photo.fileName,
        error,
      );
    }
  }
  return parked;
}

function pendingEntryOf(
  job: RecordingSaveJob,
  userId: string,
  target: SaveTarget,
  paths: LocalRecordingPaths,
  attachments: ParkedAttachment[],
  idempotencyKey: string,
) {
  return {
    id: job.recordingId,
    userId,
    kind: target.kind,
    title: job.title,
    tags: job.tags,
    audioPath: paths.audioPath,
    audioFileName: LIVE_AUDIO_FILE_NAME,
    transcriptPath: paths.transcriptPath,
    durationSeconds: job.durationSeconds,
    language: job.language,
    recordingType: LIVE_RECORDING_TYPE,
    createdAt: new Date().toISOString(),
    ...(target.cloudProvider !== undefined
      ? { cloudProvider: target.cloudProvider }
      : {}),
    attachments,
    idempotencyKey,
  };
}

function logKeptForLater(job: RecordingSaveJob): void {
  console.warn(
    `[recording] backend unreachable — ${quoted(job.title)} kept on this device, sync queued`,
  );
}

const PHOTO_UPLOAD_FAILED = "[recording] session attachment upload failed:";

/**
 * Uploads from memory the session's photos that have no parked file (the disk would not take
 * them): they have this one chance. A failure is logged and the others go on.
 */
async function uploadUnparkedPhotos(
  job: RecordingSaveJob,
  recordingId: string,
  session: BoundSession,
  parked: readonly ParkedPhoto[] = [],
): Promise<void> {
  const parkedIds = new Set(parked.map((p) => p.photoId));
  for (const photo of job.attachments) {
    if (parkedIds.has(photo.id)) continue;
    try {
      await uploadAttachment(
        {
          recordingId,
          bytes: photo.bytes,
          fileName: photo.fileName,
          contentType: photo.contentType,
          timestampSec: photo.timestampSec,
        },
        session,
      );
    } catch (error) {
      console.error(PHOTO_UPLOAD_FAILED, photo.fileName, error);
    }
  }
}

/**
 * Sends the session's photos to the recording, now on the service as `recordingId`: the parked
 * ones from their files, through the queue's entry, so that one the service cannot take now waits
 * there for a later run; then any photo that could not be parked.
 */
async function sendSessionPhotos(
  job: RecordingSaveJob,
  recordingId: string,
  parked: readonly ParkedPhoto[],
  session: BoundSession,
): Promise<void> {
  const photos = await sendParkedPhotos(
    job.recordingId,
    recordingId,
    parked.map((p) => p.attachment),
    session,
    PHOTO_UPLOAD_FAILED,
  );
  if (photos.waiting) {
    await keepForLaterRun(job.recordingId, photos.error);
    console.warn(
      `[recording] the photos of ${quoted(job.title)} wait on this device for the next sync:`,
      photos.error,
    );
  }
  await uploadUnparkedPhotos(job, recordingId, session, parked);
}

/** Uploads the job's WAV and transcript to `cloudProvider` for `session`; answers the service's record. */
async function uploadJobToCloud(
  job: RecordingSaveJob,
  to: { cloudProvider: string; idempotencyKey?: string },
  session: BoundSession,
) {
  return uploadRecordingToCloud(
    {
      recordingId: job.recordingId,
      bytes: new Uint8Array(await job.wav!.arrayBuffer()),
      fileName: LIVE_AUDIO_FILE_NAME,
      title: job.title,
      tags: job.tags,
      durationSeconds: job.durationSeconds,
      segments: job.segments,
      recordingType: LIVE_RECORDING_TYPE,
      language: job.language,
      ...to,
    },
    session,
  );
}

function finalIdOf(
  record: { id?: unknown } | null | undefined,
  fallback: string,
): string {
  return record?.id !== undefined && record.id !== null
    ? String(record.id)
    : fallback;
}

function sameTarget(a: SaveTarget, b: SaveTarget): boolean {
  return a.kind === b.kind && a.cloudProvider === b.cloudProvider;
}

/**
 * The session signed in now when it is the recording user's, else null. The save sends the
 * recording for that session only, so a sign-out or an account switch part-way through leaves the
 * rest queued for its user.
 */
function recorderSession(userId: string): BoundSession | null {
  if (currentUserId() !== userId) return null;
  const session = bindCurrentSession();
  return session && isStillCurrent(session) ? session : null;
}

/**
 * Hands a recording that is already on disk and queued to the service, and ends the in-flight
 * mark `persistSaveJob` set. A refused registration fails the save: the files stay in the folder.
 */
export async function deliverSaveJob(
  job: RecordingSaveJob,
  durable: DurableSave,
): Promise<SaveOutcome> {
  const { userId, paths, idempotencyKey } = durable;
  try {
    // Only the user who recorded it may send it; anyone else (or nobody) leaves it queued for them.
    const session = recorderSession(userId);
    if (!session) {
      logKeptForLater(job);
      return "deferred";
    }
    const target = targetOf(
      await resolveSaveDestination(job.destinationOverride ?? undefined),
    );
    if (!sameTarget(target, durable.target))
      await retargetPendingEntry(
        job.recordingId,
        target.kind,
        target.cloudProvider,
      );
    const cloudProvider = target.cloudProvider;
    let finalId = job.recordingId;
    try {
      if (cloudProvider) {
        const record = await uploadJobToCloud(
          job,
          { cloudProvider, idempotencyKey },
          session,
        );
        finalId = finalIdOf(record, job.recordingId);
      } else {
        const record = await registerLocalRecording(
          {
            id: job.recordingId,
            fileName: job.title,
            fileTags: job.tags,
            audioPath: paths.audioPath,
            transcriptPath: paths.transcriptPath,
            durationSeconds: job.durationSeconds,
            language: job.language,
            recordingType: LIVE_RECORDING_TYPE,
          },
          session,
        );
        finalId = finalIdOf(record, job.recordingId);
      }
    } catch (error) {
      if (isServiceUnreachable(error) || needsSignIn(error)) {
        logKeptForLater(job);
        return "deferred";
      }
      if (!cloudProvider) {
        // The service refused to take the recording: nothing will make it succeed later, so the
        // save fails with the service's words; its files stay in the recordings folder.
        console.error("[recording] registration refused:", error);
        await removePendingEntry(job.recordingId);
        throw new Error(syncErrorText(error));
      }
      logKeptForLater(job);
      console.warn(
        `[recording] cloud upload refused — ${quoted(job.title)} kept on this device as a pending upload:`,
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
    // The entry stays only while photos wait; a cloud recording's device copy goes.
    await settleDelivery(
      {
        id: job.recordingId,
        kind: target.kind,
        audioPath: paths.audioPath,
        transcriptPath: paths.transcriptPath,
        attachments: durable.parked.map((p) => p.attachment),
      },
      finalId,
    );
    invalidateRecordings();
    void autoSummarize({
      recordingId: finalId,
      segments: job.segments,
      language: job.language,
      localTranscriptPath: cloudProvider ? undefined : paths.transcriptPath,
      session,
    });
    await sendSessionPhotos(job, finalId, durable.parked, session);
    return "saved";
  } finally {
    clearSaveInFlight(job.recordingId);
  }
}

/**
 * The recording could not be written to this computer (a full disk, say). When it goes to a cloud
 * it is uploaded straight from memory; otherwise, or when the upload fails too, the save fails
 * with a text that says both, and the recording stays open.
 */
export async function uploadWithoutDisk(
  job: RecordingSaveJob,
  writeError: unknown,
): Promise<SaveOutcome> {
  const userId = job.userId;
  const session = userId === null ? null : recorderSession(userId);
  if (!job.wav || !session) throw writeError;
  const target = targetOf(
    await resolveSaveDestination(job.destinationOverride ?? undefined),
  );
  if (!target.cloudProvider) throw writeError;
  let record;
  try {
    record = await uploadJobToCloud(
      job,
      { cloudProvider: target.cloudProvider },
      session,
    );
  } catch (uploadError) {
    console.error(
      "[recording] upload without a copy on this computer failed:",
      uploadError,
    );
    throw new Error(neitherWorkedText(writeError, uploadError));
  }
  const finalId = finalIdOf(record, job.recordingId);
  invalidateRecordings();
  void autoSummarize({
    recordingId: finalId,
    segments: job.segments,
    language: job.language,
    session,
  });
  await uploadUnparkedPhotos(job, finalId, session);
  return "saved";
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function neitherWorkedText(
  writeError: unknown,
  uploadError: unknown,
): string {
  // A busy service's own words say more than "could not be reached".
  const upload =
    isServiceUnreachable(uploadError) && !isBusyAnswer(uploadError)
      ? "the service could not be reached"
      : syncErrorText(uploadError);
  return `${messageOf(writeError)}. Uploading it failed too (${upload}). The recording is still here: free some disk space or try again.`;
}

/** Performs the whole save: on disk and queued first, then to the service. */
export async function runSaveJob(job: RecordingSaveJob): Promise<SaveOutcome> {
  if (!job.wav) return "empty";
  let durable: DurableSave;
  try {
    // The WAV goes to disk in pieces straight from its blob: no second copy of a long recording.
    durable = await persistSaveJob(job, job.wav);
  } catch (writeError) {
    return uploadWithoutDisk(job, writeError);
  }
  return deliverSaveJob(job, durable);
}
