// @vitest-environment node
import { describe, expect, test } from "vitest";
import { encodeWav } from "./wav";

async function bytesOf(blob: Blob): Promise<DataView> {
  return new DataView(await blob.arrayBuffer());
}

function tagAt(view: DataView, offset: number): string {
  return String.fromCharCode(
    ...[0, 1, 2, 3].map((i) => view.getUint8(offset + i)),
  );
}

describe("encodeWav", () => {
  test.each([
    ["no frames", [] as Int16Array[], 0],
    ["one frame", [new Int16Array(1600)], 1600],
    [
      "three frames",
      [new Int16Array(1600), new Int16Array(1600), new Int16Array(1600)],
      4800,
    ],
    [
      "frames of other lengths",
      [new Int16Array(3), new Int16Array(0), new Int16Array(5)],
      8,
    ],
  ])("%s: a 44 + 2n byte file with its sizes", async (_name, frames, n) => {
    const blob = encodeWav(frames);
    expect(blob.type).toBe("audio/wav");
    expect(blob.size).toBe(44 + 2 * n);
    const view = await bytesOf(blob);
    expect(view.getUint32(4, true)).toBe(36 + 2 * n);
    expect(view.getUint32(40, true)).toBe(2 * n);
  });

  test("three frames give 9636 at offset 4 and 9600 at offset 40", async () => {
    const view = await bytesOf(
      encodeWav([1, 2, 3].map(() => new Int16Array(1600))),
    );
    expect(view.byteLength).toBe(9644);
    expect(view.getUint32(4, true)).toBe(9636);
    expect(view.getUint32(40, true)).toBe(9600);
  });

  test("header fields of 16 kHz mono 16-bit PCM", async () => {
    const view = await bytesOf(encodeWav([new Int16Array(4)]));
    expect(tagAt(view, 0)).toBe("RIFF");
    expect(tagAt(view, 8)).toBe("WAVE");
    expect(tagAt(view, 12)).toBe("fmt ");
    expect(tagAt(view, 36)).toBe("data");
    expect([
      view.getUint32(16, true),
      view.getUint16(20, true),
      view.getUint16(22, true),
      view.getUint32(24, true),
      view.getUint32(28, true),
      view.getUint16(32, true),
      view.getUint16(34, true),
    ]).toEqual([16, 1, 1, 16000, 32000, 2, 16]);
  });

  test("another rate changes only the rate fields", async () => {
    const view = await bytesOf(encodeWav([new Int16Array(2)], 8000));
    expect(view.getUint32(24, true)).toBe(8000);
    expect(view.getUint32(28, true)).toBe(16000);
  });

  test("samples of all frames follow in order, little-endian", async () => {
    const view = await bytesOf(
      encodeWav([Int16Array.of(1, -2), Int16Array.of(32767, -32768, 258)]),
    );
    const samples = [0, 1, 2, 3, 4].map((i) => view.getInt16(44 + 2 * i, true));
    expect(samples).toEqual([1, -2, 32767, -32768, 258]);
    expect(view.getUint8(44 + 8)).toBe(0x02);
    expect(view.getUint8(44 + 9)).toBe(0x01);
  });
});
