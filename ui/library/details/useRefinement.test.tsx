import { act, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { useAuthStore } from "../../session/auth/authStore";
import type { RefinementRequest } from "./runRefinement";

const started: RefinementRequest[] = [];

vi.mock("./runRefinement", async (importOriginal) => {
  const real = await importOriginal<typeof import("./runRefinement")>();
  return {
    ...real,
    // A job that never ends: it only stops when its signal is aborted.
    runRefinement: vi.fn(
      (request: RefinementRequest) =>
        new Promise((_resolve, reject) => {
          started.push(request);
          request.signal.addEventListener("abort", () =>
            reject(new real.RefinementCancelled()),
          );
        }),
    ),
  };
});

const { useRefinement } = await import("./useRefinement");
const record = { id: 7, file_name: "R", transcript_location: "t" };

describe("useRefinement", () => {
  it.each([
    ["signing out", () => act(() => useAuthStore.setState({ token: null }))],
    ["leaving the screen", (unmount: () => void) => unmount()],
  ])("stops polling on %s, without an alert", async (_name, stop) => {
    started.length = 0;
    useAuthStore.setState({ token: "t" });
    const { result, unmount } = renderHook(() => useRefinement("7"));
    act(() => result.current.start(record, "blob:audio", null));
    expect(started).toHaveLength(1);
    expect(started[0]!.signal.aborted).toBe(false);
    await stop(unmount);
    expect(started[0]!.signal.aborted).toBe(true);
    await act(async () => undefined);
    expect(result.current.result).toBeNull();
  });
});
