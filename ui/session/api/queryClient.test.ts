import { QueryObserver } from "@tanstack/react-query";
import { afterEach, describe, expect, it, vi } from "vitest";
import { queryClient, queryKeys } from "./queryClient";

afterEach(() => {
  queryClient.clear();
  vi.useRealTimers();
});

/** Milliseconds from the first attempt until the read reports its error. */
async function timeToError(
  key: string,
): Promise<{ ms: number; attempts: number }> {
  vi.useFakeTimers();
  const start = Date.now();
  let attempts = 0;
  const observer = new QueryObserver(queryClient, {
    queryKey: [key, "7"],
    queryFn: () => {
      attempts++;
      return Promise.reject(new Error("down"));
    },
  });
  const settled = new Promise<number>((resolve) => {
    const unsubscribe = observer.subscribe((result) => {
      if (result.status === "error") {
        unsubscribe();
        resolve(Date.now() - start);
      }
    });
  });
  await vi.runAllTimersAsync();
  return { ms: await settled, attempts };
}

/** Reads `key` once through an observer that then goes away; resolves with the last result. */
async function readOnce(key: string) {
  const observer = new QueryObserver(queryClient, {
    queryKey: [key],
    queryFn: () => Promise.resolve({ used: 1 }),
  });
  const result = await new Promise<
    ReturnType<typeof observer.getCurrentResult>
  >((resolve) => {
    const unsubscribe = observer.subscribe((r) => {
      if (r.status === "success") {
        unsubscribe();
        resolve(r);
      }
    });
  });
  return result;
}

describe("queryClient", () => {
  it("retries a read 3 times after 1 s, 2 s and 4 s before showing its error", async () => {
    expect(await timeToError(queryKeys.stats)).toEqual({
      ms: 7000,
      attempts: 4,
    });
  });

  it.each([
    queryKeys.recordingContent,
    queryKeys.attachments,
    queryKeys.sharedRecording,
  ])("shows a failed %s read after exactly one call", async (key) => {
    expect(await timeToError(key)).toEqual({ ms: 0, attempts: 1 });
  });

  it("an answer is stale at once, so the next screen that uses it reads it again", async () => {
    const result = await readOnce(queryKeys.stats);
    expect(result.isStale).toBe(true);
    const query = queryClient
      .getQueryCache()
      .find({ queryKey: [queryKeys.stats] });
    const observer = new QueryObserver(queryClient, {
      queryKey: [queryKeys.stats],
      queryFn: () => Promise.resolve({ used: 2 }),
    });
    const unsubscribe = observer.subscribe(() => undefined);
    await vi.waitFor(() => expect(query?.state.data).toEqual({ used: 2 }));
    unsubscribe();
  });

  it("an answer nobody uses is dropped after 5 minutes, not before", async () => {
    vi.useFakeTimers();
    const reading = readOnce(queryKeys.recordings);
    await vi.advanceTimersByTimeAsync(10);
    await reading;
    const cached = () =>
      queryClient.getQueryData([queryKeys.recordings]) !== undefined;
    await vi.advanceTimersByTimeAsync(5 * 60_000 - 100);
    expect(cached()).toBe(true);
    await vi.advanceTimersByTimeAsync(200);
    expect(cached()).toBe(false);
  });
});
