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
  retry?: false,
): Promise<{ ms: number; attempts: number }> {
  vi.useFakeTimers();
  const start = Date.now();
  let attempts = 0;
  const observer = new QueryObserver(queryClient, {
    queryKey: [key],
    queryFn: () => {
      attempts++;
      return Promise.reject(new Error("down"));
    },
    ...(retry === false ? { retry } : {}),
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

describe("queryClient", () => {
  it("retries a read 3 times after 1 s, 2 s and 4 s before showing its error", async () => {
    expect(await timeToError(queryKeys.stats)).toEqual({
      ms: 7000,
      attempts: 4,
    });
  });

  it("a read that turns retry off shows its error at once", async () => {
    expect(await timeToError(queryKeys.sharedRecording, false)).toEqual({
      ms: 0,
      attempts: 1,
    });
  });
});
