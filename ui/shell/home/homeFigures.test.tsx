import {
  QueryClient,
  QueryClientProvider,
  useQuery,
} from "@tanstack/react-query";
import { renderHook, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, it } from "vitest";
import type { RecordingStats } from "../../recordings/model/recordingTypes";
import { LOADING_FIGURES, homeFigures } from "./homeFigures";

const stats = (fields: Partial<RecordingStats>) => fields as RecordingStats;

describe("Home's figures", () => {
  it.each([
    ["no answer yet", undefined, LOADING_FIGURES],
    [
      "an answer",
      stats({ monthly_recordings_count: 3, recording_time: 12.6 }),
      { meetings: "3", minutes: 13 },
    ],
    ["an answer without the fields", stats({}), { meetings: "0", minutes: 0 }],
  ])("%s", (_, data, want) => {
    expect(homeFigures(data)).toEqual(want);
  });

  it("a failed stats read keeps the loading values", async () => {
    const client = new QueryClient({
      defaultOptions: { queries: { retry: false } },
    });
    const wrapper = ({ children }: { children: ReactNode }) => (
      <QueryClientProvider client={client}>{children}</QueryClientProvider>
    );
    const { result } = renderHook(
      () => {
        const query = useQuery<RecordingStats>({
          queryKey: ["stats"],
          queryFn: () => Promise.reject(new Error("Network Error")),
        });
        return { failed: query.isError, figures: homeFigures(query.data) };
      },
      { wrapper },
    );
    await waitFor(() => expect(result.current.failed).toBe(true));
    expect(result.current.figures).toEqual(LOADING_FIGURES);
  });
});
