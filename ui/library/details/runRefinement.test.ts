import { describe, expect, it, vi } from "vitest";
import type { RecordingInfo } from "../../recordings/model/recordingTypes";
import type { DiarizeJob } from "./refineApi";
import {
  JOB_TOO_LONG,
  RefinementCancelled,
  runRefinement,
  type RefinementCalls,
} from "./runRefinement";
import { NO_STORED_TRANSCRIPT } from "./storeNotes";

const cloud: RecordingInfo = {
  id: 7,
  file_name: "Standup",
  file_location: "s3",
  transcript_location: "s3://t/7.json",
};

const SEGMENTS = [[0, 1, "Speaker 1", "Hi"]];

function fakeCalls(
  statuses: DiarizeJob[],
  overrides: Partial<RefinementCalls> = {},
) {
  const queue = [...statuses];
  const calls: RefinementCalls = {
    upload: vi.fn(async () => "stored.wav"),
    createJob: vi.fn(async () => ({ job_id: "j1", status: "queued" })),
    fetchJob: vi.fn(async () =>
      queue.length > 1 ? queue.shift()! : queue[0]!,
    ),
    ackJob: vi.fn(async () => undefined),
    store: vi.fn(async () => undefined),
    sleep: vi.fn(() => new Promise<void>((resolve) => setTimeout(resolve, 0))),
    ...overrides,
  };
  return calls;
}

function run(
  calls: RefinementCalls,
  recording = cloud,
  signal = new AbortController().signal,
  maxPolls?: number,
) {
  const progress: [string, number][] = [];
  const done = runRefinement(
    {
      recording,
      audio: { url: "http://x/a.wav" },
      contentLanguage: "french",
      onProgress: (phase, value) => progress.push([phase, value]),
      signal,
      maxPolls,
    },
    calls,
  );
  return { done, progress };
}

describe("runRefinement", () => {
  it("walks the phases with the job's statuses and stores the rewritten notes", async () => {
    const calls = fakeCalls([
      { job_id: "j1", status: "queued" },
      { job_id: "j1", status: "diarizing" },
      { job_id: "j1", status: "summarizing" },
      { job_id: "j1", status: "translating" },
      {
        job_id: "j1",
        status: "complete",
        segments: SEGMENTS,
        summary_regenerated: true,
        summary: "New",
        action_items: ["Do"],
        original_language: "french",
      },
    ]);
    const { done, progress } = run(calls);
    expect(await done).toEqual({ summaryRegenerated: true });
    expect(progress).toEqual([
      ["uploading", 20],
      ["queued", 45],
      ["queued", 50],
      ["diarizing", 55],
      ["summarizing", 70],
      ["translating", 85],
      ["saving", 95],
      ["complete", 100],
    ]);
    expect(calls.sleep).toHaveBeenCalledTimes(4);
    expect(calls.sleep).toHaveBeenCalledWith(3000, expect.anything());
    expect(calls.createJob).toHaveBeenCalledWith({
      uniqueFilename: "stored.wav",
      recordingId: "7",
      fileName: "Standup",
      contentLanguage: "french",
    });
    expect(calls.store).toHaveBeenCalledWith(cloud, {
      segments: SEGMENTS,
      is_refined: true,
      summary: "New",
      action_items: ["Do"],
      original_language: "french",
    });
    expect(calls.ackJob).toHaveBeenCalledWith("j1");
  });

  it("writes segments and nulled notes into a local transcript when the summary was rewritten without one", async () => {
    const local: RecordingInfo = { ...cloud, file_location: "local" };
    const calls = fakeCalls([
      {
        job_id: "j1",
        status: "complete",
        segments: SEGMENTS,
        summary_regenerated: true,
      },
    ]);
    await run(calls, local).done;
    expect(calls.store).toHaveBeenCalledWith(local, {
      segments: SEGMENTS,
      is_refined: true,
      summary: null,
      action_items: null,
    });
  });

  it.each<[string, DiarizeJob, string]>([
    [
      "a failed job",
      { job_id: "j1", status: "failed", error_detail: "Audio too short" },
      "Audio too short",
    ],
    [
      "a failed job without detail",
      { job_id: "j1", status: "failed" },
      "Refinement failed. Please try again.",
    ],
    [
      "an empty result",
      { job_id: "j1", status: "complete", segments: [] },
      "The refined transcript came back empty.",
    ],
  ])("%s fails and stores nothing", async (_name, job, message) => {
    const calls = fakeCalls([job]);
    await expect(run(calls).done).rejects.toThrow(message);
    expect(calls.store).not.toHaveBeenCalled();
    expect(calls.ackJob).not.toHaveBeenCalled();
  });

  it("gives up a job that never ends after the bound", async () => {
    const calls = fakeCalls([{ job_id: "j1", status: "diarizing" }]);
    await expect(
      run(calls, cloud, new AbortController().signal, 5).done,
    ).rejects.toThrow(JOB_TOO_LONG);
    expect(calls.fetchJob).toHaveBeenCalledTimes(6);
  });

  it("stops polling once cancelled", async () => {
    const controller = new AbortController();
    const calls = fakeCalls([{ job_id: "j1", status: "diarizing" }], {
      sleep: vi.fn(async () => {
        controller.abort();
      }),
    });
    await expect(
      run(calls, cloud, controller.signal).done,
    ).rejects.toBeInstanceOf(RefinementCancelled);
    expect(calls.fetchJob).toHaveBeenCalledTimes(2);
    expect(calls.store).not.toHaveBeenCalled();
  });

  it("reports a failure when there is nowhere to store the result", async () => {
    const { storeNotes } = await import("./storeNotes");
    const calls = fakeCalls(
      [{ job_id: "j1", status: "complete", segments: SEGMENTS }],
      { store: storeNotes },
    );
    await expect(
      run(calls, { ...cloud, transcript_location: null }).done,
    ).rejects.toThrow(NO_STORED_TRANSCRIPT);
    expect(calls.ackJob).not.toHaveBeenCalled();
  });
});
