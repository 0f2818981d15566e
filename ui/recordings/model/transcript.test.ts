import { describe, expect, it } from "vitest";
import {
  normalizeSegments,
  segmentToRow,
  transcriptToText,
  type TranscriptSegment,
} from "./transcript";

describe("normalizeSegments", () => {
  it.each([
    ["null", null, []],
    ["a text", "hello", []],
    ["an object", { text: "x" }, []],
    [
      "one row with a numeric text",
      [[1.5, 3, "A", 42]],
      [{ start: 1.5, end: 3, speaker: "A", text: "" }],
    ],
    ["a short row", [[2]], [{ start: 2, text: "" }]],
    [
      "a row with extra elements",
      [[0, 1, "B", "hi", "extra"]],
      [{ start: 0, end: 1, speaker: "B", text: "hi" }],
    ],
    [
      "rows and objects mixed, order and length kept",
      [
        { text: "a", start: 1, extra: true },
        [2, 3, "S", "b"],
        { start: 4 },
        null,
        7,
      ],
      [
        { text: "a", start: 1, extra: true },
        { start: 2, end: 3, speaker: "S", text: "b" },
        { text: "" },
        { text: "" },
        { text: "" },
      ],
    ],
    [
      "an empty speaker label in a row is no speaker",
      [[0, 1, "", "t"]],
      [{ start: 0, end: 1, text: "t" }],
    ],
    [
      "an empty speaker label in an object is no speaker",
      [{ speaker: "", text: "t" }],
      [{ text: "t" }],
    ],
  ])("%s", (_name, input, expected) => {
    expect(normalizeSegments(input)).toEqual(expected);
  });
});

describe("segmentToRow", () => {
  it.each<[string, TranscriptSegment, unknown[]]>([
    ["no times, null speaker", { speaker: null, text: "t" }, [0, 0, "", "t"]],
    [
      "full segment",
      { start: 1, end: 2.5, speaker: "A", text: "t" },
      [1, 2.5, "A", "t"],
    ],
    [
      "numeric speaker becomes text",
      { start: 1, end: 2, speaker: 0 as unknown as string, text: "t" },
      [1, 2, "0", "t"],
    ],
  ])("%s", (_name, segment, row) => {
    expect(segmentToRow(segment)).toEqual(row);
  });

  it("a row written and read back is the same segment", () => {
    const segment = { start: 3, end: 4, speaker: "B", text: "again" };
    expect(normalizeSegments([segmentToRow(segment)])).toEqual([segment]);
    expect(normalizeSegments([segmentToRow({ text: "alone" })])).toEqual([
      { start: 0, end: 0, text: "alone" },
    ]);
  });
});

describe("transcriptToText", () => {
  it("writes the speaker where there is one, the text alone otherwise", () => {
    expect(
      transcriptToText([
        { speaker: "A", text: "one" },
        { text: "two" },
        { speaker: null, text: "three" },
        { speaker: 0 as unknown as string, text: "four" },
        { speaker: "", text: "five" },
      ]),
    ).toBe("A: one\ntwo\nthree\n0: four\nfive");
  });
});
