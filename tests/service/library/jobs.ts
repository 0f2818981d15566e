import { randomUUID } from "node:crypto";
import type { JsonObject, JsonValue } from "../core/http";
import type { ServiceState } from "../state/store";

/** How the stand-in's refinement jobs end: normally, with a failure, or never. */
export type DiarizeMode = "complete" | "fail" | "never-ends";

// "summarizing" is answered twice, so a poller sees it across one whole wait.
export const JOB_STEPS = [
  "queued",
  "diarizing",
  "summarizing",
  "summarizing",
  "complete",
];

export interface DiarizeJobState {
  id: string;
  userId: number;
  recordingId: string;
  uniqueFilename: string;
  step: number;
  mode: DiarizeMode;
  errorDetail: string;
  acknowledged: boolean;
  result: JsonObject;
}

interface LibraryState {
  generation: number;
  mode: DiarizeMode;
  errorDetail: string;
  jobs: Map<string, DiarizeJobState>;
  /** Stored names of audio sent to /file/process. */
  processed: Map<string, { userId: number; size: number }>;
}

const states = new WeakMap<ServiceState, LibraryState>();

/** This area's state, started afresh after every reset of the service. */
export function libraryState(state: ServiceState): LibraryState {
  let current = states.get(state);
  if (!current || current.generation !== state.generation) {
    current = {
      generation: state.generation,
      mode: "complete",
      errorDetail: "The audio could not be processed.",
      jobs: new Map(),
      processed: new Map(),
    };
    states.set(state, current);
  }
  return current;
}

export function newJob(
  library: LibraryState,
  fields: Omit<
    DiarizeJobState,
    "id" | "step" | "mode" | "errorDetail" | "acknowledged"
  >,
): DiarizeJobState {
  const job: DiarizeJobState = {
    ...fields,
    id: randomUUID(),
    step: 0,
    mode: library.mode,
    errorDetail: library.errorDetail,
    acknowledged: false,
  };
  library.jobs.set(job.id, job);
  return job;
}

/** Each read moves a job one status on; a job that never ends stays at "diarizing". */
export function advance(job: DiarizeJobState): void {
  if (job.mode === "never-ends") job.step = Math.min(job.step + 1, 1);
  else job.step = Math.min(job.step + 1, JOB_STEPS.length - 1);
}

export function jobJson(job: DiarizeJobState): JsonObject {
  const base: JsonObject = { job_id: job.id, recording_id: job.recordingId };
  if (job.mode === "fail" && job.step >= 2)
    return { ...base, status: "failed", error_detail: job.errorDetail };
  const status = JOB_STEPS[job.step]!;
  return status === "complete"
    ? { ...base, status, ...job.result }
    : { ...base, status };
}

/** Speakers assigned in turns of two segments: "Speaker 1", "Speaker 2", … */
export function refinedSegments(segments: readonly JsonValue[]): JsonValue[] {
  return segments.map((segment, index) => {
    const speaker = `Speaker ${(Math.floor(index / 2) % 2) + 1}`;
    if (Array.isArray(segment))
      return [segment[0] ?? 0, segment[1] ?? 0, speaker, segment[3] ?? ""];
    if (segment && typeof segment === "object")
      return { ...(segment as JsonObject), speaker };
    return [0, 0, speaker, ""];
  });
}

/** A stored segment with its speaker renamed by the mapping (row or object form). */
export function renamedSegment(
  segment: JsonValue,
  mapping: Readonly<Record<string, string>>,
): JsonValue {
  if (Array.isArray(segment)) {
    const label = String(segment[2] ?? "");
    return label in mapping
      ? [segment[0] ?? 0, segment[1] ?? 0, mapping[label]!, segment[3] ?? ""]
      : segment;
  }
  if (segment && typeof segment === "object") {
    const object = segment as JsonObject;
    const label = object.speaker;
    if (typeof label === "string" && label in mapping)
      return { ...object, speaker: mapping[label]! };
  }
  return segment;
}
