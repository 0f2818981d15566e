import { act, renderHook, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { useAuthStore } from "../../session/auth/authStore";
import type { DiarizeJob } from "./refineApi";

// The service's side of a refinement; the job's answer is held until the test gives it.
let answerJob: (job: DiarizeJob) => void = () => undefined;
const calls: string[] = [];

vi.mock("./refineApi", () => ({
  uploadAudioForProcessing: vi.fn(async () => {
    calls.push("upload");
    return "stored.wav";
  }),
  createDiarizeJob: vi.fn(async () => {
    calls.push("create");
    return { job_id: "j1", status: "queued" };
  }),
  fetchDiarizeJob: vi.fn(
    () =>
      new Promise<DiarizeJob>((resolve) => {
        calls.push("fetch");
        answerJob = resolve;
      }),
  ),
  ackDiarizeJob: vi.fn(async () => {
    calls.push("ack");
  }),
}));
vi.mock("./storeNotes", () => ({
  storeNotes: vi.fn(async () => {
    calls.push("store");
  }),
}));

const { useRefinement } = await import("./useRefinement");
const { cancelRefinement } = await import("./refinementRuns");
const record = { id: 7, file_name: "R", transcript_location: "t" };
const DONE: DiarizeJob = {
  job_id: "j1",
  status: "complete",
  segments: [[0, 1, "Speaker 1", "Hi"]],
};

/** Starts a refinement on a drawn screen and waits until the job is being asked for. */
async function startOnScreen() {
  const screen = renderHook(() => useRefinement("7"));
  act(() => screen.result.current.start(record, { url: "blob:audio" }, null));
  await waitFor(() => expect(calls).toContain("fetch"));
  expect(screen.result.current.refining).toBe(true);
  return screen;
}

beforeEach(() => {
  calls.length = 0;
  cancelRefinement("7");
  useAuthStore.setState({ token: "t" });
});

describe("useRefinement", () => {
  it("stores and acknowledges the job after the screen was left, and shows the result on return", async () => {
    const first = await startOnScreen();
    first.unmount();
    await act(async () => answerJob(DONE));
    await waitFor(() => expect(calls).toContain("ack"));
    expect(calls.slice(-2)).toEqual(["store", "ack"]);

    const back = renderHook(() => useRefinement("7"));
    expect(back.result.current.result).toMatchObject({
      type: "success",
      title: "Transcript Refined Successfully",
    });
    act(() => back.result.current.closeResult());
    await waitFor(() => expect(back.result.current.refining).toBe(false));
    expect(back.result.current.result).toBeNull();
  });

  it.each([
    ["signing out", () => useAuthStore.setState({ token: null })],
    ["deleting the recording", () => cancelRefinement("7")],
  ])(
    "%s stops the run before anything is stored, without an alert",
    async (_name, stop) => {
      const { result } = await startOnScreen();
      act(stop);
      await act(async () => answerJob(DONE));
      expect(calls).not.toContain("store");
      expect(calls).not.toContain("ack");
      expect(result.current.refining).toBe(false);
      expect(result.current.result).toBeNull();
    },
  );
});
