import { describe, expect, test } from "vitest";
import { StretchDetector, type LiveResult } from "./live/analysis";
import { silence, speech, tone } from "./live-audio";

function recognise(audio: Buffer, split = 3200): LiveResult[] {
  const detector = new StretchDetector();
  const results: LiveResult[] = [];
  for (let i = 0; i < audio.length; i += split)
    results.push(...detector.push(audio.subarray(i, i + split)));
  return [...results, ...detector.flush()];
}

const finals = (results: LiveResult[]) =>
  results
    .filter((r) => r.isFinal)
    .map((r) => [r.transcript, r.start, Number(r.duration.toFixed(1))]);

describe("live recognition of the received audio", () => {
  const spoken = speech("Hello there, this is a test.");
  const spokenSeconds = spoken.length / 32000;

  test.each([
    ["silence gives nothing", Buffer.concat([silence(2)]), []],
    [
      "one tone",
      Buffer.concat([silence(0.5), tone(1), silence(0.5)]),
      [["tone", 0.5, 1]],
    ],
    [
      "two tones apart",
      Buffer.concat([tone(0.6, 440), silence(0.5), tone(1.2, 1000, 0.2)]),
      [
        ["tone", 0, 0.6],
        ["tone", 1.1, 1.2],
      ],
    ],
    [
      "a tone running at the end is flushed",
      Buffer.concat([silence(0.3), tone(0.8)]),
      [["tone", 0.3, 0.8]],
    ],
    ["a very quiet tone (-46 dBFS) is silence", tone(1, 440, 0.007), []],
  ])("%s", (_name, audio, expected) => {
    expect(finals(recognise(audio))).toEqual(expected);
  });

  test("espeak-ng speech is told apart from a tone, in order and time", () => {
    const audio = Buffer.concat([silence(0.5), spoken, silence(1), tone(1)]);
    const results = finals(recognise(audio));
    expect(results.map((r) => r[0])).toEqual(["speech", "tone"]);
    expect(results[0]![1]).toBeGreaterThanOrEqual(0.5);
    expect(results[1]![1]).toBeCloseTo(0.5 + spokenSeconds + 1, 0);
  });

  test("results do not depend on how the bytes were split", () => {
    const audio = Buffer.concat([
      silence(0.4),
      tone(0.9),
      silence(0.6),
      spoken,
    ]);
    const reference = recognise(audio);
    for (const split of [7, 333, 3200, 10000])
      expect(recognise(audio, split)).toEqual(reference);
  });

  test("a growing stretch sends interim results before its final", () => {
    const results = recognise(Buffer.concat([tone(1.2), silence(0.5)]));
    expect(results.map((r) => [r.isFinal, r.duration])).toEqual([
      [false, 0.5],
      [false, 1],
      [true, 1.2],
    ]);
  });
});
