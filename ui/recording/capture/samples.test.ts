import { describe, expect, test } from "vitest";
import { chunkToFloats, levelOf, softLimit, toPcm16 } from "./samples";

describe("softLimit", () => {
  test.each([
    [0, 0],
    [0.5, 0.5],
    [0.8, 0.8],
    [-0.8, -0.8],
    [1.0, 0.8 + 0.2 * Math.tanh(1)],
    [-1.0, -(0.8 + 0.2 * Math.tanh(1))],
    [1.3, 0.8 + 0.2 * Math.tanh(2.5)],
  ])("softLimit(%f) = %f", (x, expected) => {
    expect(softLimit(x)).toBeCloseTo(expected, 12);
  });

  test("stays below 1 and keeps order above the knee (mic + 0.7 × system is at most 1.7)", () => {
    let previous = softLimit(0.8);
    for (const x of [0.81, 0.9, 1, 1.5, 1.7, 3]) {
      const y = softLimit(x);
      expect(y).toBeGreaterThan(previous);
      expect(y).toBeLessThan(1);
      previous = y;
    }
  });
});

describe("toPcm16", () => {
  test.each([
    [0, 0],
    [1, 32767],
    [-1, -32768],
    [0.5, 16383],
    [-0.5, -16384],
    [1.2, 32767],
    [-1.2, -32768],
    [0.00002, 0],
    [-0.00002, 0],
  ])("%f gives %i", (value, expected) => {
    expect(toPcm16([value])[0]).toBe(expected);
  });

  test("keeps length and order", () => {
    expect(Array.from(toPcm16(new Float32Array([0.25, -0.25, 0])))).toEqual([
      8191, -8192, 0,
    ]);
  });
});

describe("levelOf", () => {
  test.each([
    ["silence", new Float32Array(128), 0],
    ["a constant 0.1 (RMS 0.1 × 6)", new Float32Array(128).fill(0.1), 0.6],
    ["loud audio is clamped", new Float32Array(128).fill(0.5), 1],
    ["an empty block", new Float32Array(0), 0],
  ])("%s", (_name, block, expected) => {
    expect(levelOf(block)).toBeCloseTo(expected, 6);
  });
});

describe("chunkToFloats", () => {
  const floats = new Float32Array([0.5, -0.25, 1]);
  const bytes = new Uint8Array(floats.buffer);

  test.each([
    ["an ArrayBuffer", floats.buffer.slice(0)],
    ["a byte array", new Uint8Array(bytes)],
    ["a list of byte values", Array.from(bytes)],
  ])("reads %s as little-endian floats", (_name, message) => {
    expect(Array.from(chunkToFloats(message))).toEqual([0.5, -0.25, 1]);
  });

  test.each([1, 2, 3])("drops %i trailing bytes", (extra) => {
    const longer = new Uint8Array(bytes.length + extra);
    longer.set(bytes);
    longer.fill(0x7f, bytes.length);
    expect(Array.from(chunkToFloats(longer))).toEqual([0.5, -0.25, 1]);
  });

  test("reads a byte view that starts at an odd offset", () => {
    const backing = new Uint8Array(bytes.length + 1);
    backing.set(bytes, 1);
    expect(Array.from(chunkToFloats(backing.subarray(1)))).toEqual([
      0.5, -0.25, 1,
    ]);
  });
});
