import { API_BASE_URL, apiClient } from "../../session/api/apiClient";
import { isRecord, textField } from "../../session/api/apiErrorBody";
import { unwrapEnvelope } from "../../session/api/envelope";
import { bearerHeaders, shellFetch } from "../../session/api/shellFetch";
import { encodeMultipart } from "../../native/multipartBody";
import { loadLocalAudio } from "../../recordings/local/localFolder";

/** The service's speaker-separation job that rewrites a transcript. */
export interface DiarizeJob {
  job_id: string;
  status: string;
  error_detail?: string | null;
  segments?: unknown[] | null;
  summary_regenerated?: boolean;
  summary?: string | null;
  action_items?: string[] | null;
  summary_en?: string | null;
  action_items_en?: string[] | null;
  original_language?: string | null;
}

/** Where the audio to refine is: an address, or the file of a recording kept on this computer. */
export type RefineAudio = { url: string } | { localPath: string };

const ok = (status: number) => status >= 200 && status <= 299;
const DOWNLOAD_FAILED = "Could not download the audio file to refine it.";

async function downloadAudio(source: RefineAudio): Promise<Uint8Array> {
  if ("localPath" in source) {
    const bytes = await loadLocalAudio(source.localPath);
    if (!bytes) throw new Error(DOWNLOAD_FAILED);
    return bytes;
  }
  const address = source.url;
  const response = address.startsWith("blob:")
    ? await fetch(address)
    : await shellFetch(address);
  if (!ok(response.status)) throw new Error(DOWNLOAD_FAILED);
  return new Uint8Array(await response.arrayBuffer());
}

/** Sends the recording's audio to the service again; answers the stored name ("x-filename"). */
export async function uploadAudioForProcessing(
  source: RefineAudio,
  fileName: string,
): Promise<string> {
  const audio = await downloadAudio(source);
  const form = encodeMultipart([
    {
      name: "audio_file",
      bytes: audio,
      fileName,
      contentType: "application/octet-stream",
    },
  ]);
  const response = await shellFetch(`${API_BASE_URL}/file/process`, {
    method: "POST",
    headers: { ...bearerHeaders(), "Content-Type": form.contentType },
    body: form.bytes as Uint8Array<ArrayBuffer>,
  });
  if (!ok(response.status)) {
    let body: unknown = null;
    try {
      body = JSON.parse(await response.text()) as unknown;
    } catch {
      body = null;
    }
    const record = isRecord(body) ? body : {};
    throw new Error(
      textField(record.details) ??
        textField(record.message) ??
        "Could not upload the audio file.",
    );
  }
  const stored = response.headers.get("x-filename");
  if (!stored) throw new Error("Server did not return a filename.");
  return stored;
}

export interface DiarizeJobRequest {
  uniqueFilename: string;
  recordingId: string;
  fileName?: string | null;
  contentLanguage?: string | null;
  now?: number;
}

export function diarizeJobBody(
  request: DiarizeJobRequest,
): Record<string, unknown> {
  const body: Record<string, unknown> = {
    unique_filename: request.uniqueFilename,
    recording_id: request.recordingId,
    write_summary: true,
  };
  if (request.fileName) body.file_name = request.fileName;
  if (request.contentLanguage) body.content_language = request.contentLanguage;
  body.idempotency_key = `refine-${request.recordingId}-${request.now ?? Date.now()}`;
  return body;
}

export async function createDiarizeJob(
  request: DiarizeJobRequest,
): Promise<DiarizeJob> {
  return unwrapEnvelope<DiarizeJob>(
    (await apiClient.post("/diarize/jobs", diarizeJobBody(request))).data,
  );
}

export async function fetchDiarizeJob(jobId: string): Promise<DiarizeJob> {
  return unwrapEnvelope<DiarizeJob>(
    (await apiClient.get(`/diarize/jobs/${encodeURIComponent(jobId)}`)).data,
  );
}

export async function ackDiarizeJob(jobId: string): Promise<void> {
  await apiClient.post(`/diarize/jobs/${encodeURIComponent(jobId)}/ack`, {});
}
