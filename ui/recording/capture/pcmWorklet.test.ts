import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { FRAME_SAMPLES, WORKLET_NAME } from "./constants";

interface Processor {
  process(inputs: Float32Array[][]): boolean;
}

/** Loads the worklet module as the audio thread does; the port hands over messages like one. */
function loadWorklet(): { processor: Processor; posted: Float32Array[] } {
  const source = readFileSync(
    resolve(import.meta.dirname, "../../public/pcm-worklet-processor.js"),
    "utf8",
  );
  const posted: Float32Array[] = [];
  class AudioWorkletProcessor {
    readonly port = {
      postMessage: (message: Float32Array, transfer: Transferable[]) =>
        posted.push(structuredClone(message, { transfer })),
    };
  }
  const registered = new Map<string, new () => Processor>();
  new Function("AudioWorkletProcessor", "registerProcessor", source)(
    AudioWorkletProcessor,
    (name: string, ctor: new () => Processor) => registered.set(name, ctor),
  );
  const Ctor = registered.get(WORKLET_NAME);
  if (!Ctor) throw new Error("the worklet registered no processor");
  return { processor: new Ctor(), posted };
}

/** A repeatable signal: every sample distinct, so a lost, doubled or moved sample shows. */
function signal(length: number): Float32Array {
  const out = new Float32Array(length);
  for (let i = 0; i < length; i++) out[i] = ((i * 7919) % 65521) / 65521 - 0.5;
  return out;
}

function seededSizes(count: number, max: number, seed: number): number[] {
  let x = seed;
  return Array.from({ length: count }, () => {
    x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
    return 1 + (x % max);
  });
}

describe("pcm worklet", () => {
  it.each([
    ["the standard 128-sample quantum", Array(40).fill(128)],
    ["single samples", Array(3300).fill(1)],
    ["exact frames", [1600, 1600, 1600]],
    ["one short of a frame, then across two", [1599, 2, 1601, 3198]],
    ["quanta larger than a frame", [3333, 5000, 1]],
    ["mixed sizes", seededSizes(300, 700, 7)],
  ])("posts whole frames that joined equal the input (%s)", (_, sizes) => {
    const { processor, posted } = loadWorklet();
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
    expect(posted.map((f) => f.length)).toEqual(
      Array(whole).fill(FRAME_SAMPLES),
    );
    const joined = new Float32Array(whole * FRAME_SAMPLES);
    posted.forEach((frame, i) => joined.set(frame, i * FRAME_SAMPLES));
    const differsAt = joined.findIndex((v, i) => v !== input[i]);
    expect(differsAt).toBe(-1);
  });

  it("keeps running without input and posts nothing", () => {
    const { processor, posted } = loadWorklet();
    expect(processor.process([])).toBe(true);
    expect(processor.process([[]])).toBe(true);
    expect(posted).toEqual([]);
  });
});
