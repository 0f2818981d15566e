import { exists, readTextFile } from "../../native/fs";
import type { TranscriptSegment } from "../model/transcript";
import { writeTextFileAtomic } from "./atomicWrite";

export const TRANSCRIPT_FILE_NAME = "transcript.json";

/** "transcript.json" of a recording kept on this computer. */
export interface LocalTranscriptFile {
  segments: TranscriptSegment[] | unknown[];
  summary?: string | null;
  action_items?: string[] | null;
  summary_en?: string | null;
  action_items_en?: string[] | null;
  original_language?: string | null;
  is_refined?: boolean;
  [field: string]: unknown;
}

/** The file's parsed content, or null when the path is empty or the file does not exist. Failures throw. */
export async function loadLocalTranscript(
  path: string | null | undefined,
): Promise<LocalTranscriptFile | null> {
  if (!path) return null;
  if (!(await exists(path))) return null;
  const parsed = JSON.parse(await readTextFile(path)) as unknown;
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed))
    throw new Error(`${path} does not hold a transcript object`);
  return parsed as LocalTranscriptFile;
}

/** Like `loadLocalTranscript`, but a read or parse failure is logged and answers null. */
export async function readLocalTranscript(
  path: string | null | undefined,
): Promise<LocalTranscriptFile | null> {
  try {
    return await loadLocalTranscript(path);
  } catch (error) {
    console.error(
      "[localRecordingStorage] failed to read local transcript:",
      error,
    );
    return null;
  }
}

// Merges of one file run one after another, so two merges never overwrite each other's fields.
const mergeQueues = new Map<string, Promise<unknown>>();

/**
 * Writes `fields` over the stored transcript (a shallow merge). Only a missing file starts from
 * an empty segment list; a file that cannot be read or parsed fails the merge and stays as it is.
 */
export function updateLocalTranscript(
  path: string,
  fields: Partial<LocalTranscriptFile>,
): Promise<void> {
  const previous = mergeQueues.get(path) ?? Promise.resolve();
  const merge = previous
    .catch(() => undefined)
    .then(async () => {
      const current = (await loadLocalTranscript(path)) ?? { segments: [] };
      await writeTextFileAtomic(
        path,
        JSON.stringify({ ...current, ...fields }),
      );
    });
  mergeQueues.set(path, merge);
  void merge
    .finally(() => {
      if (mergeQueues.get(path) === merge) mergeQueues.delete(path);
    })
    .catch(() => undefined);
  return merge;
}
