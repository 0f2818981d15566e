import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  STORAGE_GATE_DELAYS,
  createSingleFlight,
  pollStorageSetup,
  type StorageSetupRead,
} from "./pollStorageSetup";

const REQUIRED: StorageSetupRead = { ok: true, storageSetupRequired: true };
const CHOSEN: StorageSetupRead = { ok: true, storageSetupRequired: false };
const FAILED: StorageSetupRead = { ok: false, storageSetupRequired: false };

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

/** Runs a poll on the real default sleep under fake timers; returns the outcome and the read times. */
async function runPoll(
  answers: (StorageSetupRead | Error)[],
  cancelAfterReads = Infinity,
) {
  const start = Date.now();
  const readTimes: number[] = [];
  let reads = 0;
  const outcome = pollStorageSetup({
    read: async () => {
      readTimes.push(Date.now() - start);
      const answer = answers[Math.min(reads, answers.length - 1)]!;
      reads++;
      if (answer instanceof Error) throw answer;
      return answer;
    },
    isCancelled: () => reads >= cancelAfterReads,
  });
  await vi.advanceTimersByTimeAsync(31_000);
  return { outcome: await outcome, readTimes };
}

describe("pollStorageSetup", () => {
  it("reads six times at 0, 1, 3, 7, 15 and 30 s while the choice is still required", async () => {
    const { outcome, readTimes } = await runPoll([REQUIRED]);
    expect(readTimes).toEqual([0, 1000, 3000, 7000, 15000, 30000]);
    expect(outcome).toBe("needsChoice");
  });

  it.each([
    ["lifted at the third read", [REQUIRED, REQUIRED, CHOSEN], "lifted", 3],
    ["six failed reads", [FAILED], "networkError", 6],
    ["thrown reads count as failed", [new Error("offline")], "networkError", 6],
    [
      "one good read among failures",
      [FAILED, REQUIRED, FAILED],
      "networkError",
      6,
    ],
    [
      "last read good, still required",
      [FAILED, FAILED, FAILED, FAILED, FAILED, REQUIRED],
      "needsChoice",
      6,
    ],
  ] as const)("%s → %s", async (_name, answers, expected, readCount) => {
    const { outcome, readTimes } = await runPoll([...answers]);
    expect(outcome).toBe(expected);
    expect(readTimes).toHaveLength(readCount);
  });

  it("answers cancelled and stops reading once cancelled", async () => {
    const { outcome, readTimes } = await runPoll([REQUIRED], 2);
    expect(outcome).toBe("cancelled");
    expect(readTimes).toHaveLength(2);
  });

  it("passes every read to onRead and ignores its failures", async () => {
    const seen: StorageSetupRead[] = [];
    const outcome = pollStorageSetup({
      read: async () => REQUIRED,
      onRead: (r) => {
        seen.push(r);
        throw new Error("observer broke");
      },
      delays: [0, 0, 0],
    });
    expect(await outcome).toBe("needsChoice");
    expect(seen).toEqual([REQUIRED, REQUIRED, REQUIRED]);
  });

  it("uses the six documented delays by default", () => {
    expect(STORAGE_GATE_DELAYS).toEqual([0, 1000, 2000, 4000, 8000, 15000]);
  });
});

describe("createSingleFlight", () => {
  it("joins a running poll instead of starting a second one, and starts anew after it ends", async () => {
    let reads = 0;
    const runner = createSingleFlight();
    const options = {
      read: async () => {
        reads++;
        return CHOSEN;
      },
      delays: [500],
    };
    const first = runner.start(options);
    const second = runner.start(options);
    expect(second).toBe(first);
    expect(runner.isRunning()).toBe(true);
    await vi.advanceTimersByTimeAsync(500);
    expect(await first).toBe("lifted");
    expect(reads).toBe(1);
    expect(runner.isRunning()).toBe(false);
    const third = runner.start(options);
    expect(third).not.toBe(first);
    await vi.advanceTimersByTimeAsync(500);
    expect(await third).toBe("lifted");
    expect(reads).toBe(2);
  });
});
