import { render } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { ActionItemsCard } from "../cards/ActionItemsCard";
import { SummaryCard } from "../cards/SummaryCard";
import { TranscriptCard } from "../cards/TranscriptCard";
import { formatClock } from "../recordings/timeTexts";
import { useSectionScroll } from "./useSectionScroll";

const scrolled: string[] = [];
beforeEach(() => {
  scrolled.length = 0;
  Element.prototype.scrollIntoView = vi.fn(function (this: Element) {
    scrolled.push(this.id);
  });
});

const noTranslate = {
  canTranslate: false,
  isTranslating: false,
  showingTranslation: false,
  onTranslate: () => undefined,
};

/** A detail screen in small: the cards, then attachments drawn only once their list is there. */
function Screen(props: {
  section: string | null;
  ready: boolean;
  attachmentsDrawn: boolean;
  title: string;
}) {
  useSectionScroll("7", props.section, props.ready);
  return (
    <div>
      <h1>{props.title}</h1>
      <TranscriptCard
        segments={[{ start: 0, end: 1, text: "Hi" }]}
        title="Transcript"
        hideSpeaker
        currentPosition={0}
        formatTime={formatClock}
        onSeek={() => undefined}
        speakers={[]}
        savingSpeakers={false}
      />
      <SummaryCard
        {...noTranslate}
        isSummarizing={false}
        summary="Budget"
        canRegenerate={false}
        onRegenerate={() => undefined}
      />
      <ActionItemsCard
        {...noTranslate}
        isGenerating={false}
        actionItems={["Call Ana"]}
        canRegenerate={false}
        onRegenerate={() => undefined}
        noneFound={false}
      />
      {props.attachmentsDrawn && <section id="section-attachments" />}
    </div>
  );
}

describe("useSectionScroll", () => {
  it("scrolls to the attachments once they are drawn, and not again when the screen redraws", () => {
    const base = { section: "attachments", title: "Standup" };
    const view = render(
      <Screen {...base} ready={false} attachmentsDrawn={false} />,
    );
    view.rerender(<Screen {...base} ready attachmentsDrawn={false} />);
    expect(scrolled).toEqual([]);
    view.rerender(<Screen {...base} ready attachmentsDrawn />);
    expect(scrolled).toEqual(["section-attachments"]);
    // A rename redraws the screen with a new title.
    view.rerender(
      <Screen {...base} title="Weekly standup" ready attachmentsDrawn />,
    );
    expect(scrolled).toEqual(["section-attachments"]);
  });

  it("waits until the content above has settled", () => {
    const view = render(
      <Screen section="attachments" title="S" ready={false} attachmentsDrawn />,
    );
    expect(scrolled).toEqual([]);
    view.rerender(
      <Screen section="attachments" title="S" ready attachmentsDrawn />,
    );
    expect(scrolled).toEqual(["section-attachments"]);
  });

  it.each(["summary", "actions", "transcript", "speakers"])(
    "leaves the screen at its top for %s",
    (section) => {
      render(<Screen section={section} title="S" ready attachmentsDrawn />);
      expect(scrolled).toEqual([]);
    },
  );
});
