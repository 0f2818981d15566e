import { open as openDialog } from "../../native/dialog";
import { open as openFile, readFile, stat } from "../../native/fs";
import { describeError } from "../../session/api/errorText";
import { useAuthStore } from "../../session/auth/authStore";
import { useLanguageStore } from "../../session/language/languageStore";
import { resolveSaveDestination } from "../../session/storage/saveDestination";
import {
  cloudProviderOf,
  type StorageLocation,
} from "../../session/storage/storageLocation";
import { autoSummarize } from "../../recordings/api/autoSummarize";
import { invalidateRecordings } from "../../recordings/api/cache";
import {
  registerLocalRecording,
  uploadRecordingToCloud,
} from "../../recordings/api/saveCalls";
import { normalizeSegments } from "../../recordings/model/transcript";
import { saveRecordingLocally } from "../../recordings/local/localFolder";
import {
  CHUNKED_UPLOAD_THRESHOLD_BYTES,
  IMPORT_EXTENSIONS,
  IMPORT_MAX_BYTES,
  IMPORT_POLL_INTERVAL_MS,
  IMPORT_POLL_TIMEOUT_MS,
  UPLOAD_CHUNK_BYTES,
  discardImportJob,
  fetchActiveImportJob,
  fetchImportJobStatus,
  finishChunkedUpload,
  initChunkedUpload,
  uploadChunk,
  uploadPreRecorded,
  type PreRecordedJob,
} from "./importApi";
import { useUploadStore, type UploadPhase } from "./uploadStore";

export const FILE_CHANGED_TEXT =
  "The file changed while it was being uploaded. Try again with a file that is not being written to.";

export function fileNameOf(path: string): string {
  return path.split(/[/\\]/).pop() ?? "";
}

export function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot === -1 ? "" : name.slice(dot + 1).toLowerCase();
}

/** The file's name without its last extension, at most 50 characters. */
export function defaultUploadName(fileName: string | null | undefined): string {
  if (!fileName) return "Uploaded recording";
  const dot = fileName.lastIndexOf(".");
  const stem = dot === -1 ? fileName : fileName.slice(0, dot);
  return stem.slice(0, 50) || "Uploaded recording";
}

export function uploadPhaseLabel(
  phase: UploadPhase,
  fileName: string | null,
): string {
  if (phase === "reading") return "Preparing...";
  if (phase === "uploading") return `Uploading ${fileName ?? ""}...`;
  if (phase === "transcribing")
    return "Transcribing... this can take a few minutes.";
  return "";
}

/** Whether a file of this size goes up in chunks. */
export function usesChunks(size: number): boolean {
  return size > CHUNKED_UPLOAD_THRESHOLD_BYTES;
}

/** The byte ranges of the chunks of a file. */
export function chunkRanges(size: number): { start: number; end: number }[] {
  const count = Math.ceil(size / UPLOAD_CHUNK_BYTES);
  return Array.from({ length: count }, (_, h) => ({
    start: h * UPLOAD_CHUNK_BYTES,
    end: Math.min(size, (h + 1) * UPLOAD_CHUNK_BYTES),
  }));
}

export function importCheck(name: string, size: number | null): string | null {
  const extension = extensionOf(name);
  if (!(IMPORT_EXTENSIONS as readonly string[]).includes(extension))
    return `Unsupported file type ".${extension}". Use WAV, MP3 or M4A.`;
  if (size !== null && size > IMPORT_MAX_BYTES)
    return "That file is larger than the 1 GB limit.";
  return null;
}

export async function pickAudioFile(): Promise<string | null> {
  const picked = await openDialog({
    multiple: false,
    directory: false,
    filters: [{ name: "Audio", extensions: [...IMPORT_EXTENSIONS] }],
  });
  return typeof picked === "string" && picked ? picked : null;
}

const language = () => useLanguageStore.getState().language;
const setUpload = (
  fields: Parameters<ReturnType<typeof useUploadStore.getState>["set"]>[0],
) => useUploadStore.getState().set(fields);

export async function uploadWholeFile(
  path: string,
  name: string,
  size: number,
): Promise<PreRecordedJob> {
  const bytes = await readFile(path);
  if (bytes.length !== size) throw new Error(FILE_CHANGED_TEXT);
  setUpload({ progress: 50 });
  const job = await uploadPreRecorded(bytes, name, language());
  setUpload({ progress: 100 });
  return job;
}

/** Sends the file 5 MiB at a time, reading each chunk only when it is sent. */
export async function uploadInChunks(
  path: string,
  name: string,
  extension: string,
  size: number,
): Promise<PreRecordedJob> {
  const ranges = chunkRanges(size);
  const { upload_id: uploadId } = await initChunkedUpload(
    ranges.length,
    size,
    extension,
    name,
    language(),
  );
  const file = await openFile(path);
  let combined: string | null = null;
  try {
    if ((await file.stat()).size !== size) throw new Error(FILE_CHANGED_TEXT);
    for (const [h, range] of ranges.entries()) {
      const want = range.end - range.start;
      const bytes = await file.read(want);
      if (bytes.length !== want) throw new Error(FILE_CHANGED_TEXT);
      const last = h === ranges.length - 1;
      if (last && (await file.read(1)).length !== 0)
        throw new Error(FILE_CHANGED_TEXT);
      const answer = await uploadChunk(uploadId, h, last, bytes);
      if (last) combined = answer?.combined_file_path ?? null;
      setUpload({ progress: Math.round(((h + 1) / ranges.length) * 100) });
    }
  } finally {
    await file
      .close()
      .catch((error: unknown) =>
        console.warn("[upload] could not close the file:", error),
      );
  }
  if (!combined)
    throw new Error(
      "The server did not return a combined file path for the upload.",
    );
  return finishChunkedUpload(combined, name, language());
}

const sleep = (ms: number) =>
  new Promise<void>((resolve) => setTimeout(resolve, ms));

export async function pollImportJob(
  jobId: string,
  now: () => number = Date.now,
): Promise<void> {
  const deadline = now() + IMPORT_POLL_TIMEOUT_MS;
  while (now() < deadline) {
    let job: PreRecordedJob;
    try {
      job = await fetchImportJobStatus(jobId);
    } catch (error) {
      setUpload({
        phase: "error",
        error: describeError(error, "Lost track of the transcription job."),
      });
      return;
    }
    if (job.status === "complete") {
      const rows = Array.isArray(job.transcript) ? job.transcript : [];
      setUpload({
        phase: "ready",
        durationSeconds:
          typeof job.duration_seconds === "number" ? job.duration_seconds : 0,
        rawTranscript: rows,
        transcript: normalizeSegments(rows),
      });
      return;
    }
    if (job.status === "failed") {
      setUpload({
        phase: "error",
        error: job.error_detail || "Transcription failed.",
      });
      return;
    }
    setUpload({ phase: "transcribing" });
    await sleep(IMPORT_POLL_INTERVAL_MS);
  }
  setUpload({
    phase: "error",
    error: "Transcription is taking longer than expected. Check back shortly.",
  });
}

export async function startAudioImport(path: string): Promise<void> {
  useUploadStore.getState().reset();
  const name = fileNameOf(path);
  const extension = extensionOf(name);
  const typeError = importCheck(name, null);
  if (typeError) {
    setUpload({ phase: "error", error: typeError });
    return;
  }
  setUpload({ phase: "reading", fileName: name, filePath: path });
  try {
    // The size is checked before any byte of the file is read.
    const { size } = await stat(path);
    const sizeError = importCheck(name, size);
    if (sizeError) {
      setUpload({ phase: "error", error: sizeError });
      return;
    }
    const active = await fetchActiveImportJob();
    if (active && active.status !== "complete") {
      setUpload({
        phase: "error",
        error:
          "Another upload is still being transcribed. Finish or discard it first.",
      });
      return;
    }
    setUpload({ phase: "uploading", progress: 0 });
    const job = usesChunks(size)
      ? await uploadInChunks(path, name, extension, size)
      : await uploadWholeFile(path, name, size);
    setUpload({ jobId: job.job_id, phase: "transcribing", progress: null });
    await pollImportJob(job.job_id);
  } catch (error) {
    console.error("[upload] failed:", error);
    setUpload({
      phase: "error",
      error: describeError(error, "The upload failed."),
    });
  }
}

export async function saveUploadedRecording(
  name: string,
  tags: readonly string[],
  location: StorageLocation,
): Promise<boolean> {
  const {
    filePath,
    fileName,
    jobId,
    durationSeconds,
    transcript,
    recordingId: earlierId,
  } = useUploadStore.getState();
  if (!filePath || !fileName || !jobId) return false;
  setUpload({ phase: "saving", error: null });
  try {
    const bytes = await readFile(filePath);
    // A retry after a failed save keeps the first attempt's id, so no second copy is left behind.
    const recordingId = earlierId ?? crypto.randomUUID();
    setUpload({ recordingId });
    const lang = language();
    const destination = await resolveSaveDestination(location);
    let finalId = recordingId;
    let transcriptPath: string | undefined;
    if (destination === "local") {
      const user = useAuthStore.getState().user;
      if (!user || user.id === undefined || user.id === null)
        throw new Error(
          "You're signed out — sign in again to save this recording.",
        );
      const paths = await saveRecordingLocally({
        userId: String(user.id),
        recordingId,
        audioBytes: bytes,
        audioFileName: fileName,
        content: { segments: transcript, summary: null, action_items: null },
      });
      transcriptPath = paths.transcriptPath;
      const record = await registerLocalRecording({
        id: recordingId,
        fileName: name,
        fileTags: tags,
        audioPath: paths.audioPath,
        transcriptPath: paths.transcriptPath,
        durationSeconds,
        language: lang,
        recordingType: "pre-recorded",
        preRecordedJobId: jobId,
      });
      if (record?.id !== undefined && record?.id !== null)
        finalId = String(record.id);
    } else {
      const record = await uploadRecordingToCloud({
        recordingId,
        bytes,
        fileName,
        title: name,
        tags,
        durationSeconds,
        segments: transcript,
        recordingType: "pre-recorded",
        preRecordedJobId: jobId,
        language: lang,
        cloudProvider: cloudProviderOf(destination),
        idempotencyKey: `import-${recordingId}`,
      });
      if (record?.id !== undefined && record?.id !== null)
        finalId = String(record.id);
    }
    void autoSummarize({
      recordingId: finalId,
      segments: transcript,
      language: lang,
      ...(transcriptPath ? { localTranscriptPath: transcriptPath } : {}),
    });
    invalidateRecordings();
    useUploadStore.getState().reset();
    return true;
  } catch (error) {
    console.error("[upload] save failed:", error);
    setUpload({
      phase: "ready",
      error: describeError(error, "Could not save the recording."),
    });
    return false;
  }
}

export async function discardUpload(): Promise<void> {
  // The store is cleared before the service hears of it: a file picked while the discard is
  // still on its way must not have its own import wiped when the answer arrives.
  const { jobId } = useUploadStore.getState();
  useUploadStore.getState().reset();
  if (!jobId) return;
  try {
    await discardImportJob(jobId);
  } catch (error) {
    console.error("[upload] discard failed (non-fatal):", error);
  }
}
