import { API_BASE_URL } from "../../session/api/apiClient";
import { shellFetch } from "../../session/api/shellFetch";
import { useAuthStore } from "../../session/auth/authStore";
import {
  isGoogleDriveRecording,
  isOneDriveRecording,
} from "./recordingLocation";
import {
  isInUserRecordingsFolder,
  localFileExists,
} from "../local/localFolder";
import { readLocalTranscript } from "../local/localTranscript";
import { audioMimeType } from "../local/pathText";
import { isRecord } from "../../session/api/apiErrorBody";
import {
  fetchGoogleDriveFile,
  fetchOneDriveFile,
  fetchPlatformS3Access,
} from "./recordingsApi";
import type { RecordingInfo } from "../model/recordingTypes";
import type { RecordingContent } from "../model/transcript";

/**
 * A path from a service record is only opened when it lies inside the signed-in user's
 * recordings folder; anything else (another user's folder, a path elsewhere) reads as missing.
 */
export async function ownLocalPath(
  path: string | null | undefined,
): Promise<string | null> {
  const userId = useAuthStore.getState().user?.id;
  if (!path || userId === undefined || userId === null) return null;
  if (await isInUserRecordingsFolder(path, String(userId))) return path;
  console.warn(
    "[localRecordingStorage] ignoring a path outside the recordings folder",
  );
  return null;
}

async function localContent(
  recording: RecordingInfo,
): Promise<RecordingContent> {
  const [file, audioPath] = await Promise.all([
    ownLocalPath(recording.transcript_location).then(readLocalTranscript),
    ownLocalPath(recording.file_url).then(async (path) =>
      path && (await localFileExists(path)) ? path : null,
    ),
  ]);
  return {
    audio_url: null,
    audio_path: audioPath,
    transcript_data: {
      segments: Array.isArray(file?.segments) ? file.segments : [],
      summary: file?.summary ?? null,
      action_items: file?.action_items ?? null,
      summary_en: file?.summary_en ?? null,
      action_items_en: file?.action_items_en ?? null,
      original_language: file?.original_language ?? null,
      isRefined: file?.is_refined ?? false,
    },
  };
}

/** The recording's audio address and transcript, from wherever it is stored. */
export async function fetchRecordingContent(
  recording: RecordingInfo,
): Promise<RecordingContent> {
  if (recording.file_location === "local") return localContent(recording);
  const id = String(recording.id);
  if (isGoogleDriveRecording(recording)) {
    const answer = await fetchGoogleDriveFile(id);
    return {
      audio_url: answer.audio_url,
      transcript_data: answer.transcript_data,
    };
  }
  if (isOneDriveRecording(recording)) {
    const answer = await fetchOneDriveFile(id);
    return {
      audio_url: answer.audio_url,
      transcript_data: answer.transcript_data,
    };
  }
  return fetchPlatformS3Access(id);
}

function firstText(...values: unknown[]): string | null {
  for (const value of values)
    if (typeof value === "string" && value !== "") return value;
  return null;
}

/** Downloads audio through the native fetch (no Authorization) and answers an object URL for it. */
export async function fetchAudioBlobUrl(
  address: string,
  fileName: string,
): Promise<string> {
  const response = await shellFetch(address);
  const contentType = response.headers.get("content-type") ?? "";
  const ok = response.status >= 200 && response.status <= 299;
  if (!ok || contentType.includes("application/json")) {
    let body: unknown = null;
    try {
      body = JSON.parse(await response.text()) as unknown;
    } catch {
      body = null;
    }
    const record = isRecord(body) ? body : {};
    throw new Error(
      firstText(
        isRecord(record.error) ? record.error.message : undefined,
        record.details,
        record.message,
      ) ?? `Audio download failed (${response.status}).`,
    );
  }
  const bytes = new Uint8Array(await response.arrayBuffer());
  const type = contentType.startsWith("audio/")
    ? contentType
    : audioMimeType(fileName);
  return URL.createObjectURL(new Blob([bytes], { type }));
}

/** True when the address has the service's origin. */
export function isApiUrl(address: string): boolean {
  try {
    return new URL(address).origin === new URL(API_BASE_URL).origin;
  } catch {
    return false;
  }
}
