import { describe, expect, it } from "vitest";
import {
  actionItemsNoneFound,
  canRegenerateActionItems,
  canRegenerateSummary,
  cleanActionItems,
  cleanSummary,
} from "./placeholders";

describe("cleanSummary", () => {
  it.each<[unknown, string | null]>([
    ["No summary available", null],
    ["no summary available for this meeting, sorry", null],
    ["No action items generated", null],
    ["NO ACTION ITEM FOUND", null],
    ["no actionitems found", null],
    ["No content generated.", null],
    ["n/a", null],
    ["NA", null],
    ["None.", null],
    ["null", null],
    ["undefined", null],
    ["---", null],
    ["-.", null],
    ["## **", null],
    ["| : . - ~ `", null],
    ["   \n\t ", null],
    ["", null],
    [42, null],
    [null, null],
    ["No action was needed", "No action was needed"],
    ["No summary yet", "No summary yet"],
    ["  # Real summary  ", "# Real summary"],
    ["nonetheless useful", "nonetheless useful"],
  ])("%j -> %j", (input, expected) => {
    expect(cleanSummary(input)).toBe(expected);
  });
});

describe("cleanActionItems", () => {
  it.each<[unknown, string[] | null]>([
    [["  ", 5, "  Call Ana  "], ["  Call Ana  "]],
    [
      ["a", "b"],
      ["a", "b"],
    ],
    [["No action items found"], ["No action items found"]],
    [["", "   "], null],
    [[], null],
    ["a text", null],
    [null, null],
  ])("%j -> %j", (input, expected) => {
    expect(cleanActionItems(input)).toEqual(expected);
  });
});

describe("regeneration and none-found rules", () => {
  it.each<[boolean, unknown, unknown, boolean, boolean, boolean]>([
    // busy, summary, items, noneFound, can regenerate summary, can regenerate items
    [false, null, null, false, true, true],
    [true, null, null, false, false, false],
    [false, "A summary", null, true, false, false],
    [false, "No summary available", ["x"], false, true, false],
  ])(
    "busy=%s summary=%j items=%j noneFound=%s",
    (busy, summary, items, noneFound, summaryOk, itemsOk) => {
      expect(canRegenerateSummary(busy, summary)).toBe(summaryOk);
      expect(canRegenerateActionItems(busy, items, noneFound)).toBe(itemsOk);
    },
  );

  it.each<[unknown, unknown, boolean]>([
    [null, "A summary", true],
    [[" "], "A summary", true],
    [["x"], "A summary", false],
    [null, "n/a", false],
    [null, null, false],
  ])("actionItemsNoneFound(%j, %j) = %s", (items, summary, expected) => {
    expect(actionItemsNoneFound(items, summary)).toBe(expected);
  });
});
