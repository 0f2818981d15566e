import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { formatClock } from "../recordings/timeTexts";
import { ActionItemsCard, actionItemsCopyText } from "./ActionItemsCard";
import { AudioPlaybackCard } from "./AudioPlaybackCard";
import { SummaryCard } from "./SummaryCard";
import { TranscriptCard, transcriptCopyText } from "./TranscriptCard";

const noTranslate = {
  canTranslate: false,
  isTranslating: false,
  showingTranslation: false,
  onTranslate: () => undefined,
};

describe("TranscriptCard", () => {
  const base = {
    title: "Transcript",
    hideSpeaker: false,
    currentPosition: 2.5,
    formatTime: formatClock,
    onSeek: () => undefined,
    speakers: ["A", "B"],
    savingSpeakers: false,
  };

  it("previews the first merged entry cut at 150 characters and lists merged entries in the sheet", () => {
    const onSeek = vi.fn();
    render(
      <TranscriptCard
        {...base}
        onSeek={onSeek}
        segments={[
          { start: 0, end: 1, speaker: "A", text: "x".repeat(120) },
          { start: 1, end: 2, speaker: "A", text: "y".repeat(80) },
          { start: 2, end: 3, speaker: "B", text: "Bye" },
        ]}
      />,
    );
    expect(screen.getByTestId("transcript-preview").textContent).toBe(
      `${"x".repeat(120)} ${"y".repeat(29)}...`,
    );
    fireEvent.click(screen.getByText("View Full Transcript"));
    const entries = screen.getAllByTestId("transcript-entry");
    expect(entries).toHaveLength(2);
    expect(entries[1]!.textContent).toContain("0:02B");
    expect(screen.getAllByTestId("current-entry")).toHaveLength(1);
    fireEvent.click(screen.getByText("0:02"));
    expect(onSeek).toHaveBeenCalledWith(2);
  });

  it("shows the empty text and the refine button", () => {
    const onPress = vi.fn();
    render(
      <TranscriptCard
        {...base}
        segments={[]}
        refineButton={{
          label: "Generate Transcript",
          isRefining: false,
          onPress,
        }}
      />,
    );
    expect(
      screen.getByText("No transcript generated for this recording"),
    ).toBeInTheDocument();
    fireEvent.click(screen.getByText("Generate Transcript"));
    expect(onPress).toHaveBeenCalled();
  });

  it.each([
    [false, "A: hi\n\nno speaker\n\n0: zero"],
    [true, "hi\n\nno speaker\n\nzero"],
  ])("copy text with speakers hidden=%s", (hide, expected) => {
    expect(
      transcriptCopyText(
        [
          { speaker: "A", text: "hi" },
          { speaker: null, text: "no speaker" },
          { speaker: 0, text: "zero" },
        ],
        hide,
      ),
    ).toBe(expected);
  });
});

describe("SummaryCard", () => {
  it("previews the summary without markdown marks", () => {
    render(
      <SummaryCard
        {...noTranslate}
        isSummarizing={false}
        summary={
          "## Overview\nThe **team** agreed on snake_case_names and `code`."
        }
        canRegenerate={false}
      />,
    );
    expect(screen.getByTestId("summary-preview").textContent).toBe(
      "Overview\nThe team agreed on snakecasenames and code.",
    );
  });

  it.each([
    [true, true, "Generating summary...", false],
    [false, true, "No summary generated for this recording", true],
    [false, false, "No summary generated for this recording", false],
  ])(
    "without a summary, summarizing=%s canRegenerate=%s",
    (isSummarizing, canRegenerate, text, offered) => {
      render(
        <SummaryCard
          {...noTranslate}
          isSummarizing={isSummarizing}
          summary={null}
          canRegenerate={canRegenerate}
          onRegenerate={() => undefined}
        />,
      );
      expect(screen.getByText(text)).toBeInTheDocument();
      expect(screen.queryByText("Regenerate Summary") !== null).toBe(offered);
    },
  );
});

describe("ActionItemsCard", () => {
  it.each([
    [true, false, "No action items were found in this recording.", false],
    [
      false,
      true,
      "Action items have not been generated for this recording",
      true,
    ],
  ])(
    "noneFound=%s canRegenerate=%s",
    (noneFound, canRegenerate, text, offered) => {
      render(
        <ActionItemsCard
          {...noTranslate}
          isGenerating={false}
          actionItems={[]}
          noneFound={noneFound}
          canRegenerate={canRegenerate}
          onRegenerate={() => undefined}
        />,
      );
      expect(screen.getByText(text)).toBeInTheDocument();
      expect(screen.queryByText("Regenerate Action Items") !== null).toBe(
        offered,
      );
    },
  );

  it("numbers copied items without markdown and marks the translate button", () => {
    expect(actionItemsCopyText(["**Send** notes", "Call _Ana_"])).toBe(
      "1. Send notes\n2. Call Ana",
    );
    const onTranslate = vi.fn();
    render(
      <ActionItemsCard
        isGenerating={false}
        actionItems={["Do it"]}
        noneFound={false}
        canRegenerate={false}
        canTranslate
        isTranslating={false}
        showingTranslation
        onTranslate={onTranslate}
      />,
    );
    const translate = screen.getByLabelText("Translate to English");
    expect(translate).toHaveAttribute("aria-pressed", "true");
    fireEvent.click(translate);
    expect(onTranslate).toHaveBeenCalled();
  });
});

describe("AudioPlaybackCard", () => {
  it.each([
    [30, 0, "0", "0:00"],
    [30, 120, "25", "2:00"],
    [300, 120, "100", "2:00"],
  ])("position %d of %d plays %s %%", (position, total, share, totalText) => {
    const onSeek = vi.fn();
    render(
      <AudioPlaybackCard
        isPlaying={false}
        currentPosition={position}
        totalDuration={total}
        playbackSpeed={1}
        formatTime={formatClock}
        onPlayPause={() => undefined}
        onSkipForward={() => undefined}
        onSkipBackward={() => undefined}
        onSpeedChange={() => undefined}
        onSeek={onSeek}
        isDeletingAudio={false}
      />,
    );
    const slider = screen.getByLabelText("Playback position");
    expect(slider).toHaveAttribute("data-played", share);
    expect(slider).toHaveAttribute("max", String(total));
    expect(screen.getByTestId("audio-total").textContent).toBe(totalText);
    expect(screen.queryByLabelText("Delete audio file")).toBeNull();
    expect(
      screen
        .getAllByRole("button", { pressed: true })
        .map((b) => b.textContent),
    ).toEqual(["1x"]);
  });
});
