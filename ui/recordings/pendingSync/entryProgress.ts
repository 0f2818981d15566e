// How a queued recording moves on once a run or a save has handed it to the service: delivered,
// its parked photos sent, or left to wait for a later run.
import { uploadAttachment } from "../api/saveCalls";
import {
  SessionEndedError,
  type BoundSession,
} from "../../session/api/boundSession";
import {
  deleteLocalFiles,
  loadLocalAudio,
  localFileExists,
} from "../local/localFolder";
import {
  countPendingAttempt,
  dropParkedAttachment,
  holdBackPendingEntry,
  markEntryDelivered,
  removePendingEntry,
  type ParkedAttachment,
  type PendingSyncEntry,
} from "./pendingEntries";
import {
  isBusyAnswer,
  isServiceUnreachable,
  needsSignIn,
  syncErrorText,
} from "./syncErrors";

/** What settling a delivered recording needs of its entry. */
export type DeliveredEntry = Pick<
  PendingSyncEntry,
  "id" | "kind" | "audioPath" | "transcriptPath" | "attachments"
>;

/**
 * The entry's recording has reached the service as `recordingId`. Without parked photos the entry
 * is done; with them it stays, marked delivered, until they are sent, so that a quit or a crash
 * before then loses no photo and sends no recording twice. The device copy of a cloud recording
 * goes after that: a stop in between leaves files without an entry, never an entry whose audio is
 * needed and gone.
 */
export async function settleDelivery(
  entry: DeliveredEntry,
  recordingId: string,
): Promise<void> {
  if ((entry.attachments ?? []).length > 0)
    await markEntryDelivered(entry.id, recordingId);
  else await removePendingEntry(entry.id);
  if (entry.kind === "upload-cloud")
    await deleteLocalFiles({
      audioPath: entry.audioPath,
      transcriptPath: entry.transcriptPath,
    });
}

/** The service cannot take the photos now (or the session ended): they wait, because of `error`. */
export type ParkedPhotosOutcome =
  { waiting: false } | { waiting: true; error: unknown };

/** A failure after which nothing more is sent for the entry in this run. */
export function waitsForLaterRun(error: unknown): boolean {
  return isServiceUnreachable(error) || needsSignIn(error);
}

/**
 * Sends the photos parked with a delivered entry to its recording on the service, in order, for
 * `session` only. A photo sent is taken off the entry and its file removed; one the service
 * refuses is logged and taken off (its file stays); one whose file is gone is skipped. One that
 * meets a busy or unreachable service, or a session that is no longer valid or current, stays
 * parked, and so do the ones after it: a later run goes on from there, with no burst of calls into
 * a rate limit. Once none is left, the entry goes.
 */
export async function sendParkedPhotos(
  entryId: string,
  recordingId: string,
  photos: readonly ParkedAttachment[],
  session: BoundSession,
  refusedLog = "[pendingSync] parked attachment upload failed:",
): Promise<ParkedPhotosOutcome> {
  for (const photo of photos) {
    try {
      const bytes = (await localFileExists(photo.path))
        ? await loadLocalAudio(photo.path)
        : null;
      if (bytes) {
        await uploadAttachment(
          {
            recordingId,
            bytes,
            fileName: photo.fileName,
            contentType: photo.contentType,
            timestampSec: photo.timestampSec,
          },
          session,
        );
        await deleteLocalFiles({ audioPath: photo.path });
      }
    } catch (error) {
      if (waitsForLaterRun(error)) return { waiting: true, error };
      console.error(refusedLog, photo.fileName, error);
    }
    await dropParkedAttachment(entryId, photo.path);
  }
  await removePendingEntry(entryId);
  return { waiting: false };
}

/**
 * The entry waits for a later run. A session that ended before the call went out (or was
 * answered) leaves it as it is, as an entry the run never reached; one the service found no longer
 * valid only counts an attempt: the entry is not at fault. Otherwise (the service busy or out of
 * reach) it also goes behind the others, with the service's words when it gave any.
 */
export async function keepForLaterRun(
  entryId: string,
  error: unknown,
): Promise<void> {
  if (error instanceof SessionEndedError) return;
  if (needsSignIn(error)) await countPendingAttempt(entryId);
  else
    await holdBackPendingEntry(
      entryId,
      isBusyAnswer(error) ? syncErrorText(error) : null,
    );
}
