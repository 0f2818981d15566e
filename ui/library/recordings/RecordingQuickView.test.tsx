import { fireEvent, render, screen, within } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { afterEach, describe, expect, it, vi } from "vitest";
import { apiClient } from "../../session/api/apiClient";
import { RecordingQuickView } from "./RecordingQuickView";

afterEach(() => vi.restoreAllMocks());

function draw() {
  const client = new QueryClient({
    defaultOptions: { queries: { retry: false, staleTime: Infinity } },
  });
  const record = {
    id: 5,
    file_name: "Standup",
    file_location: "s3",
    transcript_location: "s3://t/5.json",
  };
  client.setQueryData(["recording", "5"], record);
  client.setQueryData(["recording-content", "5", "s3"], {
    audio_url: null,
    transcript_data: {
      segments: [
        [0, 1, "Speaker 1", "Hello"],
        [1, 2, "Speaker 2", "Hi"],
      ],
      summary: null,
      action_items: null,
    },
  });
  render(
    <QueryClientProvider client={client}>
      <RecordingQuickView
        recordingId="5"
        initialSection="summary"
        onClose={() => undefined}
        onOpenFull={() => undefined}
      />
    </QueryClientProvider>,
  );
}

describe("RecordingQuickView", () => {
  it("shows a regeneration error in the view, not in the speakers dialog, which shows its own", async () => {
    vi.spyOn(apiClient, "post").mockImplementation(async (path: string) => {
      throw new Error(
        path.includes("transcript-speaker")
          ? "Speakers are locked"
          : "Summary service down",
      );
    });
    draw();
    fireEvent.click(screen.getByRole("button", { name: "Regenerate" }));
    await screen.findByText("Summary service down");

    fireEvent.click(screen.getByRole("tab", { name: /Speakers/ }));
    fireEvent.click(screen.getByRole("button", { name: "Rename" }));
    const dialog = screen.getByRole("dialog", { name: "Edit Speakers" });
    expect(within(dialog).queryByText("Summary service down")).toBeNull();

    fireEvent.change(within(dialog).getByLabelText("New name for Speaker 1"), {
      target: { value: "Ana" },
    });
    fireEvent.click(within(dialog).getByRole("button", { name: "Save" }));
    expect(await within(dialog).findByText("Speakers are locked")).toBeTruthy();
  });
});
