// The queue lives in the settings file, so the paths of a stored entry are outside input: only
// files in the entry's user's recordings folder are ever read, sent or deleted for it.
import { isInUserRecordingsFolder } from "../local/localFolder";
import type { PendingSyncEntry } from "./storedEntries";

/** The files of an entry that lie in its user's recordings folder; `allInside` when no other is named. */
export interface EntryFiles {
  audioPath: string | null;
  transcriptPath: string | null;
  attachmentPaths: string[];
  allInside: boolean;
}

export async function entryFilesInFolder(
  entry: PendingSyncEntry,
): Promise<EntryFiles> {
  let allInside = true;
  // An absent or empty path names no file; anything else must lie in the folder.
  const inside = async (path: unknown): Promise<string | null> => {
    if (path === undefined || path === null || path === "") return null;
    if (
      typeof path === "string" &&
      (await isInUserRecordingsFolder(path, String(entry.userId)))
    )
      return path;
    allInside = false;
    return null;
  };
  const attachments: unknown = entry.attachments ?? [];
  if (!Array.isArray(attachments)) allInside = false;
  const attachmentPaths: string[] = [];
  for (const attachment of Array.isArray(attachments) ? attachments : []) {
    const path = await inside((attachment as { path?: unknown } | null)?.path);
    if (path) attachmentPaths.push(path);
  }
  return {
    audioPath: await inside(entry.audioPath),
    transcriptPath: await inside(entry.transcriptPath),
    attachmentPaths,
    allInside,
  };
}

const reported = new Set<string>();

/** Logs an entry naming a file outside the folder, once per entry while the program runs. */
export function reportEntryOutsideFolder(entry: PendingSyncEntry): void {
  if (reported.has(entry.id)) return;
  reported.add(entry.id);
  console.warn(
    `[pendingSync] ${entry.id} names a file outside the recordings folder; nothing is sent for it and no file outside is touched`,
  );
}
