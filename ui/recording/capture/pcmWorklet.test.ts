import { describe, expect, it } from "vitest";
import {
  delivered,
  feed,
  loadWorklet,
  signal,
} from "../testing/pcmWorkletHarness";
import { FRAME_SAMPLES } from "./constants";

interface Flushed {
  type: "flushed";
  id: number;
  samples: Float32Array;
}

function seededSizes(count: number, max: number, seed: number): number[] {
  let x = seed;
  return Array.from({ length: count }, () => {
    x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
    return 1 + (x % max);
  });
}

/** Every sample the worklet posted, frames and flushed partials alike, in order. */
function joined(posted: readonly unknown[]): Float32Array {
  const parts = posted.map((m) =>
    ArrayBuffer.isView(m) ? (m as Float32Array) : (m as Flushed).samples,
  );
  const out = new Float32Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

const firstDifference = (a: Float32Array, b: Float32Array): number =>
  a.length !== b.length
    ? Math.min(a.length, b.length)
    : a.findIndex((v, i) => v !== b[i]);

describe("pcm worklet", () => {
  it.each([
    ["the standard 128-sample quantum", Array(40).fill(128)],
    ["single samples", Array(3300).fill(1)],
    ["exact frames", [1600, 1600, 1600]],
    ["one short of a frame, then across two", [1599, 2, 1601, 3198]],
    ["quanta larger than a frame", [3333, 5000, 1]],
    ["mixed sizes", seededSizes(300, 700, 7)],
  ])("posts whole frames that joined equal the input (%s)", (_, sizes) => {
    const { processor, workletPort } = loadWorklet();
    const total = sizes.reduce((a: number, b: number) => a + b, 0);
    const input = signal(total);
    let at = 0;
    for (const size of sizes) {
      // The quantum's buffer is reused by the audio thread, as the real one is.
      const quantum = input.slice(at, at + size);
      expect(processor.process([[quantum]])).toBe(true);
      quantum.fill(9);
      at += size;
    }
    const whole = Math.floor(total / FRAME_SAMPLES);
    const posted = workletPort.posted as Float32Array[];
    expect(posted.map((f) => f.length)).toEqual(
      Array(whole).fill(FRAME_SAMPLES),
    );
    expect(
      firstDifference(joined(posted), input.subarray(0, whole * 1600)),
    ).toBe(-1);
  });

  it("keeps running without input and posts nothing", () => {
    const { processor, workletPort } = loadWorklet();
    expect(processor.process([])).toBe(true);
    expect(processor.process([[]])).toBe(true);
    expect(workletPort.posted).toEqual([]);
  });

  it.each([
    ["37 quanta: two frames and 1536 samples", [37 * 128]],
    ["exactly two frames: an empty partial", [3200]],
    ["one sample", [1]],
    ["a flush between every few quanta", [300, 1700, 128, 0, 4000, 5]],
  ])(
    "a flush answers the partial frame after the frames before it, and the stream goes on after it (%s)",
    async (_, stretches) => {
      const { processor, workletPort, nodePort } = loadWorklet();
      const total = stretches.reduce((a, b) => a + b, 0);
      const input = signal(total);
      let at = 0;
      for (const [id, length] of stretches.entries()) {
        feed(processor, input.subarray(at, at + length));
        at += length;
        nodePort.postMessage({ type: "flush", id });
        await delivered();
        const answer = workletPort.posted.at(-1) as Flushed;
        expect(answer).toMatchObject({ type: "flushed", id });
        // Each flush starts a new frame: a stretch is cut into frames from its own start.
        expect(answer.samples.length).toBe(length % FRAME_SAMPLES);
      }
      // Frames, then the partial, per stretch: joined they are the input, not one sample more.
      expect(firstDifference(joined(workletPort.posted), input)).toBe(-1);
    },
  );
});
