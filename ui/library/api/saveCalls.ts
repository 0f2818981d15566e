import { API_BASE_URL, apiClient } from "../../session/api/apiClient";
import { unwrapEnvelope } from "../../session/api/envelope";
import { PreRecordedHttpError } from "../../session/api/preRecordedHttpError";
import { bearerHeaders, shellFetch } from "../../session/api/shellFetch";
import { handleStorageFull } from "../../session/api/storageFull";
import { useAuthStore } from "../../session/auth/authStore";
import { invalidateStats } from "./cache";
import type { RecordingInfo } from "./recordingTypes";
import { OWN_RECORDING_SOURCE, SOURCE_PLATFORM } from "./sourcePlatform";
import { segmentToRow, type TranscriptSegment } from "./transcript";

// The three calls that hand a finished recording to the service.

export interface LocalRegistration {
  id: string;
  fileName: string;
  fileTags: readonly string[];
  audioPath: string;
  transcriptPath: string;
  durationSeconds: number;
  language?: string;
  recordingType: string;
  preRecordedJobId?: string;
}

/** The JSON body of a local registration, keys in the service's order. */
export function registrationBody(
  input: LocalRegistration,
): Record<string, unknown> {
  const body: Record<string, unknown> = {
    id: input.id,
    file_name: input.fileName,
    file_tags: input.fileTags.join(";"),
    file_url: input.audioPath,
    duration: Math.round(input.durationSeconds),
  };
  if (input.language !== undefined) body.language = input.language;
  body.transcript_location = input.transcriptPath;
  body.recording_type = input.recordingType;
  body.source = OWN_RECORDING_SOURCE;
  if (SOURCE_PLATFORM) body.source_platform = SOURCE_PLATFORM;
  if (input.preRecordedJobId !== undefined)
    body.pre_recorded_job_id = input.preRecordedJobId;
  return body;
}

/** Tells the service about a recording that stays on this computer; answers its record. */
export async function registerLocalRecording(
  input: LocalRegistration,
): Promise<RecordingInfo> {
  const answer = await apiClient.post(
    "/database/upload",
    registrationBody(input),
  );
  return unwrapEnvelope<RecordingInfo>(answer.data);
}

export interface CloudUpload {
  recordingId: string;
  bytes: Uint8Array;
  fileName: string;
  title: string;
  tags: readonly string[];
  durationSeconds: number;
  segments: readonly TranscriptSegment[];
  summary?: string | null;
  actionItems?: string[] | null;
  recordingType: string;
  language?: string;
  cloudProvider?: string;
  preRecordedJobId?: string;
  suppressStorageFullAlert?: boolean;
  /** Kept by a queued recording across its retries, so the service can recognise a repeat. */
  idempotencyKey?: string;
}

/** The upload's form, fields in the service's order. */
export function cloudUploadForm(input: CloudUpload): FormData {
  const form = new FormData();
  form.append(
    "audio_file",
    new Blob([input.bytes as Uint8Array<ArrayBuffer>]),
    input.fileName,
  );
  form.append("file_name", input.title);
  form.append("file_tags", input.tags.join(";"));
  form.append("cloud_provider", input.cloudProvider ?? "s3");
  form.append(
    "transcript_data",
    JSON.stringify({
      segments: input.segments.map(segmentToRow),
      summary: input.summary ?? null,
      action_items: input.actionItems ?? null,
    }),
  );
  form.append("duration", String(input.durationSeconds));
  form.append("language", input.language ?? "english");
  form.append("idempotency_key", input.idempotencyKey ?? crypto.randomUUID());
  form.append("existing_recording_id", input.recordingId);
  form.append("recording_type", input.recordingType);
  form.append("source", OWN_RECORDING_SOURCE);
  if (SOURCE_PLATFORM) form.append("source_platform", SOURCE_PLATFORM);
  if (input.preRecordedJobId !== undefined)
    form.append("pre_recorded_job_id", input.preRecordedJobId);
  return form;
}

function isOk(status: number): boolean {
  return status >= 200 && status <= 299;
}

async function readJsonOrNull(response: Response): Promise<unknown> {
  try {
    return JSON.parse(await response.text()) as unknown;
  } catch {
    return null;
  }
}

/** Sends the audio and transcript to cloud storage; answers the service's record. */
export async function uploadRecordingToCloud(
  input: CloudUpload,
): Promise<RecordingInfo> {
  const response = await shellFetch(`${API_BASE_URL}/database/cloud/upload`, {
    method: "POST",
    headers: bearerHeaders(),
    body: cloudUploadForm(input),
  });
  if (!isOk(response.status)) {
    // A refusal is the service's answer even when its body is not JSON (a proxy's 413 page).
    const body = await readJsonOrNull(response);
    if (!input.suppressStorageFullAlert)
      handleStorageFull(response.status, body);
    throw new PreRecordedHttpError(response.status, body);
  }
  const body = JSON.parse(await response.text()) as unknown;
  return unwrapEnvelope<RecordingInfo>(body);
}

export interface AttachmentUpload {
  recordingId: string;
  bytes: Uint8Array;
  fileName: string;
  contentType: string;
  timestampSec?: number;
}

export function attachmentForm(input: AttachmentUpload): FormData {
  const form = new FormData();
  form.append("timestamp_sec", String(input.timestampSec ?? 0));
  form.append(
    "file",
    new Blob([input.bytes as Uint8Array<ArrayBuffer>], {
      type: input.contentType || "application/octet-stream",
    }),
    input.fileName,
  );
  return form;
}

/** Adds one photo to a recording. */
export async function uploadAttachment(input: AttachmentUpload): Promise<void> {
  const token = useAuthStore.getState().token;
  const response = await shellFetch(
    `${API_BASE_URL}/database/recording/${encodeURIComponent(input.recordingId)}/attachments`,
    {
      method: "POST",
      headers: token ? { Authorization: `Bearer ${token}` } : {},
      body: attachmentForm(input),
    },
  );
  if (!isOk(response.status)) {
    const body = await readJsonOrNull(response);
    handleStorageFull(response.status, body);
    throw new PreRecordedHttpError(response.status, body);
  }
  invalidateStats();
}
