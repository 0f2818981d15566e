import { describe, expect, it } from "vitest";
import { mergeSpeakerRuns, previewText, type SegmentLike } from "./speakerRuns";

describe("mergeSpeakerRuns", () => {
  it.each<[string, SegmentLike[], ReturnType<typeof mergeSpeakerRuns>]>([
    [
      "a run of one speaker joins; the next speaker starts anew",
      [
        { start: 0, end: 1, speaker: "A", text: "Hello" },
        { start: 1, end: 2, speaker: "A", text: " there " },
        { start: 2, end: 3, speaker: "B", text: "Hi" },
      ],
      [
        { start: 0, end: 2, speaker: "A", text: "Hello  there" },
        { start: 2, end: 3, speaker: "B", text: "Hi" },
      ],
    ],
    [
      "the number 1 and the text 1 are the same speaker",
      [
        { start: 0, end: 1, speaker: 1, text: "one" },
        { start: 1, end: 2, speaker: "1", text: "two" },
      ],
      [{ start: 0, end: 2, speaker: "1", text: "one two" }],
    ],
    [
      "segments without a speaker never join",
      [
        { start: 0, end: 1, text: "a" },
        { start: 1, end: 2, speaker: null, text: "b" },
        { start: 2, end: 3, speaker: null, text: "c" },
      ],
      [
        { start: 0, end: 1, speaker: null, text: "a" },
        { start: 1, end: 2, speaker: null, text: "b" },
        { start: 2, end: 3, speaker: null, text: "c" },
      ],
    ],
    [
      "a joined segment without an end keeps the run's end",
      [
        { start: 0, end: 4, speaker: "A", text: "a" },
        { start: 4, speaker: "A", text: "b" },
      ],
      [{ start: 0, end: 4, speaker: "A", text: "a b" }],
    ],
    [
      "absent times stay absent",
      [{ speaker: "A", text: "x" }],
      [{ start: null, end: null, speaker: "A", text: "x" }],
    ],
  ])("%s", (_name, segments, expected) => {
    expect(mergeSpeakerRuns(segments)).toEqual(expected);
  });
});

describe("previewText", () => {
  it.each([
    ["x".repeat(200), `${"x".repeat(150)}...`],
    [`${"y".repeat(149)} tail`, `${"y".repeat(149)}...`],
    ["short  ", "short"],
    ["z".repeat(150), "z".repeat(150)],
  ])("%#", (input, expected) => {
    expect(previewText(input)).toBe(expected);
  });
});
