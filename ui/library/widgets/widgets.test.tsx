import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { EditSpeakersDialog } from "./EditSpeakersDialog";
import { PlainMarkdownText } from "./PlainMarkdownText";
import { RecordingActionsMenu } from "./RecordingActionsMenu";

describe("PlainMarkdownText", () => {
  it.each([
    ["### Small head", "P", "font-bold text-[#111827]", "Small head"],
    [
      "## Big head",
      "P",
      "font-bold uppercase tracking-widest text-[#FF6B6B]",
      "Big head",
    ],
    [
      "# Big head",
      "P",
      "font-bold uppercase tracking-widest text-[#FF6B6B]",
      "Big head",
    ],
    ["- item", "P", "ml-3", "• item"],
    ["* item", "P", "ml-3", "• item"],
    ["#### four", "P", "", "#### four"],
    ["-nospace", "P", "", "-nospace"],
  ])("%j", (line, tag, className, text) => {
    const { container } = render(
      <PlainMarkdownText text={`\n  ${line}  \n\n`} />,
    );
    const paragraphs = container.querySelectorAll("p");
    expect(paragraphs).toHaveLength(1);
    expect(paragraphs[0]!.tagName).toBe(tag);
    expect(paragraphs[0]!.className).toBe(className);
    expect(paragraphs[0]!.textContent).toBe(text);
  });

  it("bolds **spans** and leaves other marks as written", () => {
    const { container } = render(
      <PlainMarkdownText text="A **bold** and *soft* _x_ **open" />,
    );
    expect(container.querySelector("strong")?.textContent).toBe("bold");
    expect(container.textContent).toBe("A bold and *soft* _x_ **open");
  });
});

describe("EditSpeakersDialog", () => {
  it("saves only changed labels, as typed, and keeps Save disabled for blank-only changes", () => {
    const onSave = vi.fn();
    render(
      <EditSpeakersDialog
        speakers={["A", "B"]}
        saving={false}
        onCancel={() => undefined}
        onSave={onSave}
        error="Could not rename speakers."
      />,
    );
    const save = screen.getByRole("button", { name: "Save" });
    expect(save).toBeDisabled();
    fireEvent.change(screen.getByLabelText("New name for A"), {
      target: { value: " A " },
    });
    expect(save).toBeDisabled();
    fireEvent.change(screen.getByLabelText("New name for B"), {
      target: { value: "  Bea " },
    });
    fireEvent.click(save);
    expect(onSave).toHaveBeenCalledWith({ B: "  Bea " });
    expect(screen.getByText("Could not rename speakers.")).toBeInTheDocument();
  });

  it("says so when there are no labels and reads Saving… while saving", () => {
    render(
      <EditSpeakersDialog
        speakers={[]}
        saving
        onCancel={() => undefined}
        onSave={() => undefined}
      />,
    );
    expect(
      screen.getByText("This transcript has no speaker labels."),
    ).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Saving…" })).toBeDisabled();
  });
});

describe("RecordingActionsMenu", () => {
  it("opens sections and delete, closes after a choice and on a press outside, and keeps clicks inside", () => {
    const onOpenSection = vi.fn();
    const onDelete = vi.fn();
    const rowClick = vi.fn();
    render(
      <div onClick={rowClick}>
        <RecordingActionsMenu
          onOpenSection={onOpenSection}
          onDelete={onDelete}
        />
      </div>,
    );
    fireEvent.click(screen.getByLabelText("More"));
    expect(
      screen.getAllByRole("menuitem").map((item) => item.textContent),
    ).toEqual([
      "Summary",
      "Action Items",
      "Speakers",
      "Transcript",
      "Ask Tavro",
      "Delete",
    ]);
    fireEvent.click(screen.getByText("Speakers"));
    expect(onOpenSection).toHaveBeenCalledWith("speakers");
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.click(screen.getByLabelText("More"));
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.click(screen.getByLabelText("More"));
    fireEvent.click(screen.getByText("Delete"));
    expect(onDelete).toHaveBeenCalledTimes(1);
    expect(rowClick).not.toHaveBeenCalled();
  });
});
