import type { RecordingInfo } from "../model/recordingTypes";
import { deleteLocalFiles } from "../local/localFolder";
import { removePendingEntry, type PendingSyncEntry } from "./pendingEntries";
import { findPendingEntry } from "./pendingSyncStore";
import { entryFilesInFolder, reportEntryOutsideFolder } from "./entryFiles";

/** The recordings-list row shown for a queued recording. */
export function pendingEntryToRecording(
  entry: PendingSyncEntry,
): RecordingInfo {
  return {
    id: entry.id,
    file_name: entry.title,
    file_tags: entry.tags,
    created_at: entry.createdAt,
    duration: entry.durationSeconds,
    file_location: "local",
    file_url: entry.audioPath,
    transcript_location: entry.transcriptPath,
    recording_type: entry.recordingType,
    pending_sync: true,
  };
}

/**
 * Drops a queued recording at the user's request, with its files and parked photos; a file the
 * entry names outside the recordings folder is left where it is.
 */
export async function discardPendingRecording(id: string): Promise<void> {
  const entry = findPendingEntry(id);
  await removePendingEntry(id);
  if (!entry) return;
  const files = await entryFilesInFolder(entry);
  if (!files.allInside) reportEntryOutsideFolder(entry);
  await deleteLocalFiles({
    audioPath: files.audioPath,
    transcriptPath: files.transcriptPath,
  });
  for (const path of files.attachmentPaths)
    await deleteLocalFiles({ audioPath: path });
}
