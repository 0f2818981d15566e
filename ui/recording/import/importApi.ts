import { API_BASE_URL, apiClient } from "../../session/api/apiClient";
import { isRecord } from "../../session/api/apiErrorBody";
import { unwrapEnvelope } from "../../session/api/envelope";
import { PreRecordedHttpError } from "../../session/api/preRecordedHttpError";
import { bearerHeaders, shellFetch } from "../../session/api/shellFetch";
import { encodeMultipart, type FormField } from "../../native/multipartBody";

/** The type a browser gives a file part of unknown type, as the service has always received it. */
const AUDIO_PART_TYPE = "application/octet-stream";

export const IMPORT_EXTENSIONS = ["wav", "mp3", "m4a"] as const;
export const IMPORT_MAX_BYTES = 1_073_741_824;
export const CHUNKED_UPLOAD_THRESHOLD_BYTES = 10_485_760;
export const UPLOAD_CHUNK_BYTES = 5_242_880;
export const IMPORT_POLL_INTERVAL_MS = 4000;
export const IMPORT_POLL_TIMEOUT_MS = 1_800_000;

export interface PreRecordedJob {
  job_id: string;
  status: string;
  duration_seconds?: number | null;
  transcript?: unknown[] | null;
  error_detail?: string | null;
  [field: string]: unknown;
}

/** Posts the fields as multipart/form-data built here as bytes (no second copy of the audio). */
async function multipart<T>(path: string, fields: FormField[]): Promise<T> {
  const form = encodeMultipart(fields);
  const response = await shellFetch(`${API_BASE_URL}${path}`, {
    method: "POST",
    headers: { ...bearerHeaders(), "Content-Type": form.contentType },
    body: form.bytes as Uint8Array<ArrayBuffer>,
  });
  const text = await response.text();
  let body: unknown = null;
  try {
    body = text ? (JSON.parse(text) as unknown) : null;
  } catch {
    body = null;
  }
  if (response.status < 200 || response.status > 299)
    throw new PreRecordedHttpError(response.status, body);
  return unwrapEnvelope<T>(body);
}

export async function fetchActiveImportJob(): Promise<PreRecordedJob | null> {
  const response = await apiClient.get("/database/pre-recorded/active");
  const job: unknown = unwrapEnvelope(response.data);
  return isRecord(job) && job.job_id ? (job as PreRecordedJob) : null;
}

export async function fetchImportJobStatus(
  jobId: string,
): Promise<PreRecordedJob> {
  const response = await apiClient.get(
    `/database/pre-recorded/${encodeURIComponent(jobId)}/status`,
  );
  return unwrapEnvelope<PreRecordedJob>(response.data);
}

export async function discardImportJob(jobId: string): Promise<void> {
  await apiClient.post(
    `/database/pre-recorded/${encodeURIComponent(jobId)}/discard`,
    {},
  );
}

export function uploadPreRecorded(
  bytes: Uint8Array,
  fileName: string,
  language: string | null | undefined,
): Promise<PreRecordedJob> {
  return multipart("/database/pre-recorded/upload", [
    { name: "audio_file", bytes, fileName, contentType: AUDIO_PART_TYPE },
    { name: "file_name", value: fileName },
    { name: "language", value: language || "english" },
    { name: "idempotency_key", value: crypto.randomUUID() },
  ]);
}

export async function initChunkedUpload(
  totalChunks: number,
  totalSizeBytes: number,
  fileExtension: string,
  originalFilename: string,
  language: string | null | undefined,
): Promise<{ upload_id: string }> {
  const response = await apiClient.post("/file/chunked/init", {
    total_chunks: totalChunks,
    total_size_bytes: totalSizeBytes,
    file_extension: fileExtension,
    original_filename: originalFilename,
    language: language || "english",
    purpose: "prerecorded",
  });
  return unwrapEnvelope(response.data);
}

export function uploadChunk(
  uploadId: string,
  chunkIndex: number,
  isLastChunk: boolean,
  bytes: Uint8Array,
): Promise<{ combined_file_path?: string | null } | null> {
  return multipart("/file/chunked/upload", [
    { name: "upload_id", value: uploadId },
    { name: "chunk_index", value: String(chunkIndex) },
    { name: "is_last_chunk", value: isLastChunk ? "true" : "false" },
    { name: "skip_processing", value: "true" },
    {
      name: "chunk_file",
      bytes,
      fileName: "chunk",
      contentType: AUDIO_PART_TYPE,
    },
  ]);
}

export function finishChunkedUpload(
  combinedFilePath: string,
  fileName: string,
  language: string | null | undefined,
): Promise<PreRecordedJob> {
  return multipart("/database/pre-recorded/upload-chunked", [
    { name: "combined_file_path", value: combinedFilePath },
    { name: "file_name", value: fileName },
    { name: "language", value: language || "english" },
    { name: "idempotency_key", value: crypto.randomUUID() },
  ]);
}
