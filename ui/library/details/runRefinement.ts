import type { RecordingInfo } from "../../recordings/model/recordingTypes";
import {
  ackDiarizeJob,
  createDiarizeJob,
  fetchDiarizeJob,
  uploadAudioForProcessing,
  type DiarizeJob,
  type RefineAudio,
} from "./refineApi";

export type { RefineAudio } from "./refineApi";
import { REFINE_PHASE_PROGRESS, jobStatusProgress } from "./refinePhase";
import { storeNotes, type NoteFields } from "./storeNotes";

export const JOB_POLL_INTERVAL_MS = 3000;
/** About 30 minutes of polling; a job still running then is given up. */
export const MAX_JOB_POLLS = 600;
export const JOB_TOO_LONG =
  "Refinement is taking too long. Please try again later.";

/** Raised when the refinement was stopped because its screen or session went away. */
export class RefinementCancelled extends Error {
  constructor() {
    super("Refinement cancelled");
    this.name = "RefinementCancelled";
  }
}

export interface RefinementCalls {
  upload: typeof uploadAudioForProcessing;
  createJob: typeof createDiarizeJob;
  fetchJob: typeof fetchDiarizeJob;
  ackJob: typeof ackDiarizeJob;
  store: typeof storeNotes;
  sleep: (ms: number, signal: AbortSignal) => Promise<void>;
}

export function abortableSleep(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal.aborted) return reject(new RefinementCancelled());
    const timer = setTimeout(() => {
      signal.removeEventListener("abort", onAbort);
      resolve();
    }, ms);
    const onAbort = () => {
      clearTimeout(timer);
      reject(new RefinementCancelled());
    };
    signal.addEventListener("abort", onAbort, { once: true });
  });
}

export const defaultRefinementCalls: RefinementCalls = {
  upload: uploadAudioForProcessing,
  createJob: createDiarizeJob,
  fetchJob: fetchDiarizeJob,
  ackJob: ackDiarizeJob,
  store: storeNotes,
  sleep: abortableSleep,
};

export interface RefinementRequest {
  recording: RecordingInfo;
  audio: RefineAudio;
  contentLanguage: string | null;
  onProgress: (phase: string, progress: number) => void;
  signal: AbortSignal;
  maxPolls?: number;
}

function refinedFields(recording: RecordingInfo, job: DiarizeJob): NoteFields {
  const segments = job.segments ?? [];
  if (recording.file_location === "local") {
    const fields: NoteFields = { segments, is_refined: true };
    if (job.summary_regenerated) {
      fields.summary = job.summary ?? null;
      fields.action_items = job.action_items ?? null;
    }
    return fields;
  }
  const fields: NoteFields = { segments, is_refined: true };
  if (job.summary_regenerated) {
    if (job.summary !== undefined) fields.summary = job.summary;
    if (job.action_items !== undefined) fields.action_items = job.action_items;
    if (job.summary_en !== undefined) fields.summary_en = job.summary_en;
    if (job.action_items_en !== undefined)
      fields.action_items_en = job.action_items_en;
    if (job.original_language !== undefined)
      fields.original_language = job.original_language;
  }
  return fields;
}

/**
 * Uploads the audio again, waits for the service's speaker-separation job and stores the rewritten
 * transcript. Answers whether the summary and action items were rewritten too.
 */
export async function runRefinement(
  request: RefinementRequest,
  calls: RefinementCalls = defaultRefinementCalls,
): Promise<{ summaryRegenerated: boolean }> {
  const { recording, signal } = request;
  const checkpoint = () => {
    if (signal.aborted) throw new RefinementCancelled();
  };
  const id = String(recording.id);

  request.onProgress("uploading", REFINE_PHASE_PROGRESS.uploading);
  const stored = await calls.upload(request.audio, recording.file_name);
  checkpoint();

  request.onProgress("queued", REFINE_PHASE_PROGRESS.queued);
  const created = await calls.createJob({
    uniqueFilename: stored,
    recordingId: id,
    fileName: recording.file_name,
    contentLanguage: request.contentLanguage,
  });
  checkpoint();

  let job = await calls.fetchJob(created.job_id);
  const limit = request.maxPolls ?? MAX_JOB_POLLS;
  for (
    let polls = 0;
    job.status !== "complete" && job.status !== "failed";
    polls++
  ) {
    if (polls >= limit) throw new Error(JOB_TOO_LONG);
    await calls.sleep(JOB_POLL_INTERVAL_MS, signal);
    request.onProgress(job.status, jobStatusProgress(job.status));
    job = await calls.fetchJob(created.job_id);
    checkpoint();
  }

  if (job.status === "failed")
    throw new Error(job.error_detail || "Refinement failed. Please try again.");
  if (!Array.isArray(job.segments) || job.segments.length === 0)
    throw new Error("The refined transcript came back empty.");

  // Nothing is stored for a session or recording that went away while the job ran.
  checkpoint();
  request.onProgress("saving", REFINE_PHASE_PROGRESS.saving);
  await calls.store(recording, refinedFields(recording, job));
  await calls.ackJob(created.job_id);
  request.onProgress("complete", REFINE_PHASE_PROGRESS.complete);
  return { summaryRegenerated: job.summary_regenerated === true };
}
