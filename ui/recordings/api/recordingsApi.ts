import { apiClient, madeFor } from "../../session/api/apiClient";
import type { BoundSession } from "../../session/api/boundSession";
import { unwrapEnvelope } from "../../session/api/envelope";
import { invalidateStats } from "./cache";
import type {
  Attachment,
  RecordingInfo,
  RecordingStats,
  RecordingsPage,
  SpeakerMapping,
} from "../model/recordingTypes";
import type {
  RecordingContent,
  TranscriptData,
  TranscriptSegment,
} from "../model/transcript";

// One small function per endpoint of the recordings API. None catches: failures reach the caller
// as the service client reports them (a 401 has signed out, a storage-full 402 has alerted).

const recordingPath = (id: string | number): string =>
  `/database/recording/${encodeURIComponent(String(id))}`;

async function getData<T>(path: string, bound?: BoundSession): Promise<T> {
  return unwrapEnvelope<T>((await apiClient.get(path, ...madeFor(bound))).data);
}

export function fetchRecordings(
  page: number,
  limit: number,
): Promise<RecordingsPage> {
  return getData(`/database/recordings?page=${page}&limit=${limit}`);
}

/** One recording's record; `bound`: asked for that session only (see `BoundSession`). */
export function fetchRecording(
  id: string | number,
  bound?: BoundSession,
): Promise<RecordingInfo> {
  return getData(recordingPath(id), bound);
}

export function fetchPlatformS3Access(id: string): Promise<RecordingContent> {
  return getData(`${recordingPath(id)}/platform-s3-access`);
}

export interface DriveFileAnswer {
  audio_url: string | null;
  transcript_data: TranscriptData;
}

export function fetchGoogleDriveFile(id: string): Promise<DriveFileAnswer> {
  return getData(`/cloud/google/file/${encodeURIComponent(id)}`);
}

export function fetchOneDriveFile(id: string): Promise<DriveFileAnswer> {
  return getData(`/cloud/onedrive/file/${encodeURIComponent(id)}`);
}

export async function updateTranscriptSpeakers(
  recordingId: string | number,
  transcriptLocation: string,
  speakerMappings: SpeakerMapping,
): Promise<void> {
  await apiClient.post("/database/update/transcript-speaker", {
    transcript_location: transcriptLocation,
    speaker_mappings: speakerMappings,
    recording_id: recordingId,
  });
}

export interface TranscriptContentUpdate {
  recordingId: string | number;
  transcriptLocation: string;
  summary?: string | null;
  actionItems?: string[] | null;
  newSegments?: TranscriptSegment[] | unknown[] | null;
  isRefined?: boolean | null;
  summaryEn?: string | null;
  actionItemsEn?: string[] | null;
  originalLanguage?: string | null;
}

// Body keys in their fixed order after the two that are always sent.
const CONTENT_FIELDS: readonly [keyof TranscriptContentUpdate, string][] = [
  ["summary", "summary"],
  ["actionItems", "action_items"],
  ["newSegments", "new_segments"],
  ["isRefined", "is_refined"],
  ["summaryEn", "summary_en"],
  ["actionItemsEn", "action_items_en"],
  ["originalLanguage", "original_language"],
];

/** The body of a transcript update: only the arguments given (an explicit null is sent as null). */
export function transcriptContentBody(
  update: TranscriptContentUpdate,
): Record<string, unknown> {
  const body: Record<string, unknown> = {
    transcript_location: update.transcriptLocation,
    recording_id: update.recordingId,
  };
  for (const [argument, key] of CONTENT_FIELDS) {
    if (argument in update && update[argument] !== undefined)
      body[key] = update[argument];
  }
  return body;
}

export async function updateTranscriptContent(
  update: TranscriptContentUpdate,
): Promise<void> {
  await apiClient.post(
    "/database/update/transcript-content",
    transcriptContentBody(update),
  );
}

export async function renameRecording(
  id: string | number,
  name: string,
): Promise<void> {
  await apiClient.put(`${recordingPath(id)}/rename`, { file_name: name });
}

export async function deleteRecording(id: string | number): Promise<void> {
  await apiClient.delete(recordingPath(id));
}

export async function deleteRecordingAudio(id: string | number): Promise<void> {
  await apiClient.delete(`${recordingPath(id)}/audio`);
  invalidateStats();
}

export function fetchStats(): Promise<RecordingStats> {
  return getData("/database/stats");
}

export async function fetchAttachments(
  id: string | number,
): Promise<Attachment[]> {
  const answer = await getData<{ attachments?: Attachment[] | null } | null>(
    `${recordingPath(id)}/attachments`,
  );
  return answer?.attachments ?? [];
}

export async function deleteAttachment(
  id: string | number,
  attachmentId: string | number,
): Promise<void> {
  await apiClient.delete(
    `${recordingPath(id)}/attachments/${encodeURIComponent(String(attachmentId))}`,
  );
  invalidateStats();
}
