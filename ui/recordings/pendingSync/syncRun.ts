import { fetchRecording } from "../api/recordingsApi";
import { autoSummarize } from "../api/autoSummarize";
import { invalidateRecordings } from "../api/cache";
import { normalizeSegments } from "../model/transcript";
import {
  registerLocalRecording,
  uploadRecordingToCloud,
} from "../api/saveCalls";
import { sendNotification } from "../../native/notification";
import { useAuthStore } from "../../session/auth/authStore";
import {
  bindCurrentSession,
  isStillCurrent,
  type BoundSession,
} from "../../session/api/boundSession";
import { loadLocalAudio } from "../local/localFolder";
import { readLocalTranscript } from "../local/localTranscript";
import { reportSaveFailure } from "./saveFailureReport";
import {
  markPendingRefused,
  readPendingEntries,
  readPendingEntry,
  removePendingEntry,
  runOrder,
  type PendingSyncEntry,
} from "./pendingEntries";
import {
  keepForLaterRun,
  sendParkedPhotos,
  settleDelivery,
  waitsForLaterRun,
} from "./entryProgress";
import { refreshPendingView, usePendingSyncStore } from "./pendingSyncStore";
import { claimForRun } from "./savesInFlight";
import { entryFilesInFolder, reportEntryOutsideFolder } from "./entryFiles";
import {
  PermanentSyncError,
  isServiceUnreachable,
  needsSignIn,
  serviceAnswered,
  showSavedOnDeviceNotice,
  syncErrorText,
} from "./syncErrors";

export interface SyncOptions {
  /** Also retry entries the service refused (the network came back, a user signed in). */
  retryRefused?: boolean;
}

/**
 * Hands one entry's recording to the service for `session` (the run's); answers the id the
 * service keeps it under, or rejects with the failure. Its parked photos and its device copy are
 * left to `settleDelivery` and `sendParkedPhotos`.
 */
export async function deliverPendingRecording(
  entry: PendingSyncEntry,
  session: BoundSession,
): Promise<string> {
  const transcript = await readLocalTranscript(entry.transcriptPath);
  const segments = normalizeSegments(transcript?.segments);
  const hasSummary = Boolean(transcript?.summary);
  if (entry.kind === "upload-cloud") {
    // Only a file that is not there is permanent; a failing read is tried again later.
    const bytes = await loadLocalAudio(entry.audioPath);
    if (!bytes) throw new PermanentSyncError();
    const record = await uploadRecordingToCloud(
      {
        recordingId: entry.id,
        bytes,
        fileName: entry.audioFileName,
        title: entry.title,
        tags: entry.tags,
        durationSeconds: entry.durationSeconds,
        segments,
        summary: transcript?.summary ?? null,
        actionItems: transcript?.action_items ?? null,
        recordingType: entry.recordingType,
        language: entry.language,
        cloudProvider: entry.cloudProvider,
        suppressStorageFullAlert: entry.refusalAlerted,
        idempotencyKey: entry.idempotencyKey,
      },
      session,
    );
    const finalId =
      record?.id !== undefined && record.id !== null
        ? String(record.id)
        : entry.id;
    if (!hasSummary)
      void autoSummarize({
        recordingId: finalId,
        segments,
        language: entry.language,
        session,
      });
    return finalId;
  }
  try {
    await registerLocalRecording(
      {
        id: entry.id,
        fileName: entry.title,
        fileTags: entry.tags,
        audioPath: entry.audioPath,
        transcriptPath: entry.transcriptPath,
        durationSeconds: entry.durationSeconds,
        language: entry.language,
        recordingType: entry.recordingType,
      },
      session,
    );
  } catch (error) {
    if (isServiceUnreachable(error) || needsSignIn(error)) throw error;
    // Refused: when the service already has the recording, an earlier registration got through.
    // A look-up the service cannot answer now says nothing either way: the entry waits.
    try {
      await fetchRecording(entry.id, session);
    } catch (lookupError) {
      if (isServiceUnreachable(lookupError) || needsSignIn(lookupError))
        throw lookupError;
      throw error;
    }
  }
  if (!hasSummary)
    void autoSummarize({
      recordingId: entry.id,
      segments,
      language: entry.language,
      localTranscriptPath: entry.transcriptPath,
      session,
    });
  return entry.id;
}

/** What a run did with one entry. */
interface EntryResult {
  /** Its recording reached the service in this run. */
  synced: boolean;
  /** The run goes no further. */
  stop: boolean;
}

const NEXT: EntryResult = { synced: false, stop: false };
const STOP: EntryResult = { synced: false, stop: true };

async function handleFailure(
  entry: PendingSyncEntry,
  error: unknown,
): Promise<EntryResult> {
  if (error instanceof PermanentSyncError) {
    console.error(`[pendingSync] backend rejected ${entry.id}:`, error);
    await removePendingEntry(entry.id);
    reportSaveFailure({ recordingName: entry.title, message: error.message });
    return NEXT;
  }
  if (waitsForLaterRun(error)) {
    // The run ends here so a service that is down or limiting calls gets no burst of them; a busy
    // or unreachable one puts the entry behind the others, so one it keeps failing blocks nobody.
    await keepForLaterRun(entry.id, error);
    if (needsSignIn(error))
      console.warn(`[pendingSync] ${entry.id} waits for a sign-in:`, error);
    else console.warn(`[pendingSync] ${entry.id} still unreachable:`, error);
    return STOP;
  }
  if (entry.kind !== "upload-cloud") {
    // A registration the service refused (for a recording it does not have) cannot succeed
    // later: the entry is dropped, its files stay in the recordings folder, and Home says why.
    console.error(`[pendingSync] backend rejected ${entry.id}:`, error);
    await removePendingEntry(entry.id);
    reportSaveFailure({
      recordingName: entry.title,
      message: syncErrorText(error),
    });
    return NEXT;
  }
  // The service refused the upload: the entry stays on this computer, visible and retryable,
  // and the entries behind it go on.
  console.warn(
    `[pendingSync] cloud upload refused for ${entry.id}; keeping it pending for ${entry.cloudProvider}:`,
    error,
  );
  await markPendingRefused(entry.id, syncErrorText(error), {
    alerted: true,
    countAttempt: true,
  });
  if (!entry.refusalAlerted && serviceAnswered(error))
    showSavedOnDeviceNotice(error);
  return NEXT;
}

async function notifySynced(count: number): Promise<void> {
  try {
    await sendNotification({
      title: count === 1 ? "Recording synced" : `${count} recordings synced`,
      body: "Saved while offline — now available on your account.",
    });
  } catch (error) {
    console.error("[pendingSync] notification failed:", error);
  }
}

/**
 * Works on the entry as it is stored now (a save may have changed, replaced or finished it since
 * the run read the list); null when there is nothing to do for it.
 */
async function syncCurrent(
  id: string,
  run: RunSession,
  options: SyncOptions,
): Promise<EntryResult | null> {
  const { userId, session } = run;
  const entry = await readPendingEntry(id);
  if (!entry || entry.userId !== userId) return null;
  if (entry.kind === "upload-cloud" && entry.refusedAt && !options.retryRefused)
    return null;
  // Stays stored as it is, and the entries behind it go on.
  if (!(await entryFilesInFolder(entry)).allInside) {
    reportEntryOutsideFolder(entry);
    return null;
  }
  // A recording already on the service only has photos left to send.
  let recordingId = entry.deliveredId;
  let synced = false;
  if (recordingId === undefined) {
    try {
      recordingId = await deliverPendingRecording(entry, session);
    } catch (error) {
      return handleFailure(entry, error);
    }
    await settleDelivery(entry, recordingId);
    synced = true;
  }
  const photos = await sendParkedPhotos(
    entry.id,
    recordingId,
    entry.attachments ?? [],
    session,
  );
  if (!photos.waiting) return { synced, stop: false };
  await keepForLaterRun(entry.id, photos.error);
  console.warn(
    `[pendingSync] the photos of ${entry.id} wait for a later run:`,
    photos.error,
  );
  return { synced, stop: true };
}

/** The user a run works for, and the session it sends their entries with. */
interface RunSession {
  userId: string;
  session: BoundSession;
}

async function runQueue(options: SyncOptions): Promise<void> {
  const { user } = useAuthStore.getState();
  const session = bindCurrentSession();
  if (!session || !isStillCurrent(session)) return;
  if (user?.id === undefined || user.id === null) return;
  const userId = String(user.id);
  const stored = await readPendingEntries();
  refreshPendingView(stored);
  const mine = stored.filter((entry) => entry.userId === userId);
  if (mine.length === 0) return;
  usePendingSyncStore.setState({ syncing: true });
  let synced = 0;
  try {
    for (const listed of runOrder(mine)) {
      // A sign-out (under way: a 401 starts one) or an account switch leaves the rest for their
      // user; a session being signed out sends nothing more.
      if (!isStillCurrent(session)) break;
      // An entry whose save is still in flight is the save's; the run leaves it alone.
      const release = claimForRun(listed.id);
      if (!release) continue;
      let result: EntryResult | null;
      try {
        result = await syncCurrent(listed.id, { userId, session }, options);
      } finally {
        release();
      }
      if (result?.synced) synced += 1;
      if (result?.stop) break;
    }
  } finally {
    usePendingSyncStore.setState({ syncing: false });
  }
  if (synced > 0) {
    invalidateRecordings();
    await notifySynced(synced);
  }
}

let running: Promise<void> | null = null;

/** Runs the queue; while a run is going, every call answers that run. */
export function syncPendingRecordings(
  options: SyncOptions = {},
): Promise<void> {
  if (running) return running;
  const run = runQueue(options).finally(() => {
    running = null;
  });
  running = run;
  return run;
}
