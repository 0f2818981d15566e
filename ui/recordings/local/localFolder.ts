import { exists, mkdir, readFile, remove } from "../../native/fs";
import { downloadDir, join } from "../../native/path";
import { revealItemInDir } from "../../native/opener";
import { writeFileAtomic, writeTextFileAtomic } from "./atomicWrite";
import {
  TRANSCRIPT_FILE_NAME,
  type LocalTranscriptFile,
} from "./localTranscript";
import {
  RECORDINGS_FOLDER_NAME,
  audioMimeType,
  isPathInside,
} from "./pathText";

// Recordings kept on this computer: <Downloads>/TavroNotes/<userId>/<recordingId>/.

export async function recordingsRootPath(userId: string): Promise<string> {
  return join(await downloadDir(), RECORDINGS_FOLDER_NAME, userId);
}

export async function recordingFolder(
  userId: string,
  recordingId: string,
): Promise<string> {
  return join(await recordingsRootPath(userId), recordingId);
}

/** True when a path (from a service record, say) lies inside that user's recordings folder. */
export async function isInUserRecordingsFolder(
  path: string | null | undefined,
  userId: string,
): Promise<boolean> {
  if (!path) return false;
  return isPathInside(path, await recordingsRootPath(userId));
}

export interface LocalRecordingInput {
  userId: string;
  recordingId: string;
  /** The audio; a blob (a recording's WAV) is written in pieces, never copied whole. */
  audioBytes: Uint8Array | Blob;
  audioFileName: string;
  content: LocalTranscriptFile;
}

export interface LocalRecordingPaths {
  audioPath: string;
  transcriptPath: string;
}

/** Writes the recording's folder: the audio first, then "transcript.json", each atomically. */
export async function saveRecordingLocally(
  input: LocalRecordingInput,
): Promise<LocalRecordingPaths> {
  try {
    return await writeRecordingFolder(input);
  } catch (error) {
    throw writeFailure(error);
  }
}

export const LOCAL_WRITE_FAILED_TEXT =
  "Couldn't save the recording on this computer";

/** The shell answers failures as text; a failed write becomes an error that says what happened. */
function writeFailure(reason: unknown): Error {
  const detail = reason instanceof Error ? reason.message : String(reason);
  return new Error(`${LOCAL_WRITE_FAILED_TEXT}: ${detail}`);
}

async function writeRecordingFolder(
  input: LocalRecordingInput,
): Promise<LocalRecordingPaths> {
  const folder = await recordingFolder(input.userId, input.recordingId);
  await mkdir(folder, { recursive: true });
  const audioPath = await join(folder, input.audioFileName);
  const transcriptPath = await join(folder, TRANSCRIPT_FILE_NAME);
  await writeFileAtomic(audioPath, input.audioBytes);
  await writeTextFileAtomic(transcriptPath, JSON.stringify(input.content));
  return { audioPath, transcriptPath };
}

export interface LocalAttachmentInput {
  userId: string;
  recordingId: string;
  attachmentId: string;
  fileName: string;
  bytes: Uint8Array;
}

export async function saveAttachmentLocally(
  input: LocalAttachmentInput,
): Promise<string> {
  const folder = await join(
    await recordingFolder(input.userId, input.recordingId),
    "attachments",
  );
  await mkdir(folder, { recursive: true });
  const path = await join(folder, `${input.attachmentId}_${input.fileName}`);
  await writeFileAtomic(path, input.bytes);
  return path;
}

export async function localFileExists(
  path: string | null | undefined,
): Promise<boolean> {
  if (!path) return false;
  try {
    return await exists(path);
  } catch (error) {
    console.error("[localRecordingStorage] existence check failed:", error);
    return false;
  }
}

/** The file's bytes; null when the path is empty or the file does not exist. Read failures throw. */
export async function loadLocalAudio(
  path: string | null | undefined,
): Promise<Uint8Array | null> {
  if (!path) return null;
  if (!(await exists(path))) return null;
  return readFile(path);
}

/** Like `loadLocalAudio`, but a failure is logged and answers null. */
export async function readLocalAudio(
  path: string | null | undefined,
): Promise<Uint8Array | null> {
  try {
    return await loadLocalAudio(path);
  } catch (error) {
    console.error("[localRecordingStorage] failed to read local audio:", error);
    return null;
  }
}

export async function localAudioBlobUrl(
  path: string | null | undefined,
): Promise<string | null> {
  const bytes = await readLocalAudio(path);
  if (!bytes || !path) return null;
  return URL.createObjectURL(
    new Blob([bytes as Uint8Array<ArrayBuffer>], { type: audioMimeType(path) }),
  );
}

export interface LocalFilePaths {
  audioPath?: string | null;
  transcriptPath?: string | null;
}

/** Removes each given file that exists; a failure is logged and the next one is tried. */
export async function deleteLocalFiles(paths: LocalFilePaths): Promise<void> {
  for (const path of [paths.audioPath, paths.transcriptPath]) {
    if (!path) continue;
    try {
      if (await exists(path)) await remove(path);
    } catch (error) {
      console.error(
        "[localRecordingStorage] failed to delete local file after cloud move:",
        path,
        error,
      );
    }
  }
}

export async function revealFolder(
  path: string,
  options: { createIfMissing?: boolean } = {},
): Promise<void> {
  if (options.createIfMissing && !(await exists(path)))
    await mkdir(path, { recursive: true });
  await revealItemInDir(path);
}
