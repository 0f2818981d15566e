import { API_BASE_URL, apiClient, madeFor } from "../../session/api/apiClient";
import type { BoundSession } from "../../session/api/boundSession";
import { unwrapEnvelope } from "../../session/api/envelope";
import { PreRecordedHttpError } from "../../session/api/preRecordedHttpError";
import { sessionUpload } from "../../session/api/shellFetch";
import { handleStorageFull } from "../../session/api/storageFull";
import { invalidateStats } from "./cache";
import type { RecordingInfo } from "../model/recordingTypes";
import { OWN_RECORDING_SOURCE, SOURCE_PLATFORM } from "./sourcePlatform";
import { encodeMultipart, type FormField } from "../../native/multipartBody";
import { segmentToRow, type TranscriptSegment } from "../model/transcript";

// The three calls that hand a finished recording to the service. Each takes the session it is made
// for (`BoundSession`); without one it goes with the session current when it is sent.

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
  bound?: BoundSession,
): Promise<RecordingInfo> {
  const answer = await apiClient.post(
    "/database/upload",
    registrationBody(input),
    ...madeFor(bound),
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

/** The upload's form fields, in the service's order. */
export function cloudUploadFields(input: CloudUpload): FormField[] {
  const fields: FormField[] = [
    {
      name: "audio_file",
      bytes: input.bytes,
      fileName: input.fileName,
      contentType: "application/octet-stream",
    },
    { name: "file_name", value: input.title },
    { name: "file_tags", value: input.tags.join(";") },
    { name: "cloud_provider", value: input.cloudProvider ?? "s3" },
    {
      name: "transcript_data",
      value: JSON.stringify({
        segments: input.segments.map(segmentToRow),
        summary: input.summary ?? null,
        action_items: input.actionItems ?? null,
      }),
    },
    { name: "duration", value: String(input.durationSeconds) },
    { name: "language", value: input.language ?? "english" },
    {
      name: "idempotency_key",
      value: input.idempotencyKey ?? crypto.randomUUID(),
    },
    { name: "existing_recording_id", value: input.recordingId },
    { name: "recording_type", value: input.recordingType },
    { name: "source", value: OWN_RECORDING_SOURCE },
  ];
  if (SOURCE_PLATFORM)
    fields.push({ name: "source_platform", value: SOURCE_PLATFORM });
  if (input.preRecordedJobId !== undefined)
    fields.push({ name: "pre_recorded_job_id", value: input.preRecordedJobId });
  return fields;
}

function isOk(status: number): boolean {
  return status >= 200 && status <= 299;
}

/**
 * A 5xx answer whose body is not JSON comes from a proxy or gateway in front of the service (a
 * 502 or 504 page): the service itself was not reached.
 */
export class GatewayAnswerError extends Error {
  constructor(readonly status: number) {
    super(`The service could not be reached (HTTP ${status}).`);
    this.name = "GatewayAnswerError";
  }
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
  bound?: BoundSession,
): Promise<RecordingInfo> {
  const form = encodeMultipart(cloudUploadFields(input));
  const response = await sessionUpload(
    `${API_BASE_URL}/database/cloud/upload`,
    {
      method: "POST",
      headers: { "Content-Type": form.contentType },
      body: form.bytes as Uint8Array<ArrayBuffer>,
    },
    bound,
  );
  if (!isOk(response.status)) {
    // A refusal is the service's answer even when its body is not JSON (a proxy's 413 page); a
    // server error without a JSON body is the gateway's page and counts as unreachable.
    const body = await readJsonOrNull(response);
    if (body === null && response.status >= 500)
      throw new GatewayAnswerError(response.status);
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

export function attachmentFields(input: AttachmentUpload): FormField[] {
  return [
    { name: "timestamp_sec", value: String(input.timestampSec ?? 0) },
    {
      name: "file",
      bytes: input.bytes,
      fileName: input.fileName,
      contentType: input.contentType || "application/octet-stream",
    },
  ];
}

/** Adds one photo to a recording. */
export async function uploadAttachment(
  input: AttachmentUpload,
  bound?: BoundSession,
): Promise<void> {
  const form = encodeMultipart(attachmentFields(input));
  const response = await sessionUpload(
    `${API_BASE_URL}/database/recording/${encodeURIComponent(input.recordingId)}/attachments`,
    {
      method: "POST",
      headers: { "Content-Type": form.contentType },
      body: form.bytes as Uint8Array<ArrayBuffer>,
    },
    bound,
  );
  if (!isOk(response.status)) {
    const body = await readJsonOrNull(response);
    handleStorageFull(response.status, body);
    throw new PreRecordedHttpError(response.status, body);
  }
  invalidateStats();
}
