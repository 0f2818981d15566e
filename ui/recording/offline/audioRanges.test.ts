import { describe, expect, it } from "vitest";
import {
  findQuietestBlock,
  markUnsent,
  mergeStopTimeSegments,
  processingCaption,
  sliceSamples,
  splitRangeAtQuietPoints,
  type SampleRange,
} from "./audioRanges";
import type { TranscriptSegment } from "../store/recordingTypes";

function frames(count: number, size = 1600, value = 1000): Int16Array[] {
  return Array.from({ length: count }, () => new Int16Array(size).fill(value));
}

describe("unsent ranges", () => {
  it("joins contiguous frames and starts a new range after a gap", () => {
    const ranges: SampleRange[] = [];
    markUnsent(ranges, 0, 1600);
    markUnsent(ranges, 1600, 3200);
    markUnsent(ranges, 8000, 9600);
    expect(ranges).toEqual([
      { start: 0, end: 3200 },
      { start: 8000, end: 9600 },
    ]);
  });
});

describe("sliceSamples", () => {
  const chunks = frames(3).map((f, i) => f.map((_, j) => i * 1600 + j));

  it.each([
    [0, 1600, [[0, 1600]]],
    [
      1000,
      2000,
      [
        [1000, 1600],
        [1600, 2000],
      ],
    ],
    [
      1600,
      4800,
      [
        [1600, 3200],
        [3200, 4800],
      ],
    ],
    [4000, 9000, [[4000, 4800]]],
  ])("[%d, %d) covers the right samples", (start, end, spans) => {
    const views = sliceSamples(chunks, start, end);
    expect(views.map((v) => [v[0], v[v.length - 1] + 1])).toEqual(spans);
  });

  it("answers views into the recorded frames, not copies", () => {
    const [view] = sliceSamples(chunks, 100, 200);
    expect(view.buffer).toBe(chunks[0].buffer);
    chunks[0][100] = -7;
    expect(view[0]).toBe(-7);
  });
});

describe("findQuietestBlock", () => {
  it.each<[string, Int16Array[], number]>([
    ["shorter than a block", [new Int16Array(3200)], 0],
    [
      "the quiet block in the middle",
      [
        new Int16Array(3200).fill(500),
        new Int16Array(3200).fill(3),
        new Int16Array(3200).fill(500),
      ],
      3200,
    ],
    [
      "equal blocks: the first wins",
      [new Int16Array(3200).fill(9), new Int16Array(6400)],
      3200,
    ],
    ["digital silence everywhere: offset 0", frames(10, 1600, 0), 0],
    [
      "blocks across array edges",
      [
        new Int16Array(1600).fill(100),
        new Int16Array(3200).fill(1),
        new Int16Array(1600).fill(100),
      ],
      0,
    ],
  ])("%s", (_, arrays, offset) => {
    expect(findQuietestBlock(arrays, 3200)).toBe(offset);
  });
});

describe("splitRangeAtQuietPoints", () => {
  // Loud audio everywhere except one quiet 0.2 s block at `quietAt`.
  function slicer(quietAt: number) {
    return (start: number, end: number): Int16Array[] => {
      const out = new Int16Array(end - start).fill(2000);
      for (let i = 0; i < 3200; i++) {
        const at = quietAt + i - start;
        if (at >= 0 && at < out.length) out[at] = 0;
      }
      return [out];
    };
  }

  it("cuts ten minutes into two pieces at the quietest block of the window", () => {
    const pieces = splitRangeAtQuietPoints(
      { start: 0, end: 9_600_000 },
      slicer(4_720_000 + 3200 * 17),
    );
    expect(pieces).toEqual([
      { start: 0, end: 4_774_400 },
      { start: 4_774_400, end: 9_600_000 },
    ]);
  });

  it.each([
    [4_880_000, 1],
    [4_880_001, 2],
  ])("a range of %d samples gives %d piece(s)", (length, count) => {
    const pieces = splitRangeAtQuietPoints(
      { start: 1000, end: 1000 + length },
      slicer(0),
    );
    expect(pieces).toHaveLength(count);
    expect(pieces[0].start).toBe(1000);
    expect(pieces[pieces.length - 1].end).toBe(1000 + length);
  });

  it("cuts at the first of equally quiet blocks (digital silence)", () => {
    const silence = (start: number, end: number) => [
      new Int16Array(end - start),
    ];
    const [first] = splitRangeAtQuietPoints(
      { start: 0, end: 9_600_000 },
      silence,
    );
    expect(first.end).toBe(4_720_000);
  });
});

describe("mergeStopTimeSegments", () => {
  it("replaces pass segments except inside a failed piece and sorts by start", () => {
    const live: TranscriptSegment = { text: "live", start: 2 };
    const passInGood: TranscriptSegment = { text: "pass-good", start: 10 };
    const passInFailed: TranscriptSegment = { text: "pass-failed", start: 400 };
    const noStart: TranscriptSegment = { text: "no-start" };
    const fresh: TranscriptSegment[] = [
      { text: "fresh-a", start: 10 },
      { text: "fresh-b", start: 1 },
    ];
    const merged = mergeStopTimeSegments(
      [live, passInGood, passInFailed, noStart],
      new Set([passInGood, passInFailed]),
      [{ start: 4_800_000, end: 9_600_000 }],
      fresh,
    );
    expect(merged.map((s) => s.text)).toEqual([
      "no-start",
      "fresh-b",
      "live",
      "fresh-a",
      "pass-failed",
    ]);
  });

  it("numbers the captions only when there are several pieces", () => {
    expect(processingCaption(0, 1)).toBe("Transcribing on this device…");
    expect([0, 1].map((i) => processingCaption(i, 2))).toEqual([
      "Transcribing on this device… (1/2)",
      "Transcribing on this device… (2/2)",
    ]);
  });
});
