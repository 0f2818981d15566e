import { act, renderHook, waitFor } from "@testing-library/react";
import {
  QueryClient,
  QueryClientProvider,
  useInfiniteQuery,
} from "@tanstack/react-query";
import type { ReactNode } from "react";
import { describe, expect, it } from "vitest";
import { firstPageFailed } from "./firstPageFailed";

/** A paged read whose pages fail as `failing` says at the moment each is asked for. */
function pagedRead(failing: (page: number) => boolean) {
  const client = new QueryClient({
    defaultOptions: { queries: { retry: false } },
  });
  const wrapper = ({ children }: { children: ReactNode }) => (
    <QueryClientProvider client={client}>{children}</QueryClientProvider>
  );
  return renderHook(
    () =>
      useInfiniteQuery({
        queryKey: ["pages"],
        queryFn: async ({ pageParam }) => {
          if (failing(pageParam)) throw new Error(`page ${pageParam} down`);
          return { page: pageParam };
        },
        initialPageParam: 1,
        getNextPageParam: (last) => (last.page < 3 ? last.page + 1 : undefined),
      }),
    { wrapper },
  );
}

describe("firstPageFailed", () => {
  it("is true when the first page fails", async () => {
    const { result } = pagedRead(() => true);
    await waitFor(() => expect(result.current.isError).toBe(true));
    expect(firstPageFailed(result.current)).toBe(true);
  });

  it.each([
    ["a later page fails", "next"],
    ["a re-read fails", "refetch"],
  ])("is false when %s, and the loaded pages stay", async (_name, how) => {
    let down = false;
    const { result } = pagedRead(() => down);
    await waitFor(() => expect(result.current.isSuccess).toBe(true));
    down = true;
    await act(async () => {
      if (how === "next") await result.current.fetchNextPage();
      else await result.current.refetch();
    });
    await waitFor(() => expect(result.current.isError).toBe(true));
    expect(result.current.data?.pages).toEqual([{ page: 1 }]);
    expect(firstPageFailed(result.current)).toBe(false);
  });
});
