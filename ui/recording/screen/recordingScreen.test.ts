import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import { formatElapsed } from "./formatElapsed";
import { meterLevels } from "./meterDrawing";
import {
  capturePhoto,
  MAX_PHOTO_BYTES,
  photoContentType,
  PHOTO_TOO_LARGE_TEXT,
} from "./photoCapture";
import { draggedHeight, isNearBottom } from "./TranscriptPanel";

describe("recording screen rules", () => {
  it.each([
    [0, "00:00"],
    [7, "00:07"],
    [59 * 60 + 59, "59:59"],
    [3600, "1:00:00"],
    [10 * 3600 + 5 * 60 + 3, "10:05:03"],
    [-3, "00:00"],
  ])("formatElapsed(%s) is %s", (seconds, text) =>
    expect(formatElapsed(seconds)).toBe(text),
  );

  it("30 levels leave 170 empty bars on the left", () => {
    const bars = meterLevels(Array.from({ length: 30 }, () => 0.5));
    expect(bars).toHaveLength(200);
    expect(bars.slice(0, 170).every((l) => l === 0)).toBe(true);
    expect(bars.slice(170).every((l) => l === 0.5)).toBe(true);
    expect(meterLevels(Array.from({ length: 250 }, (_, i) => i)).at(0)).toBe(
      50,
    );
  });

  it.each([
    [34, 500, 400, 1000, 44],
    [34, 500, -5000, 1000, 85],
    [34, 500, 5000, 1000, 22],
  ])(
    "a drag from %i vh, y %i → %i in a %i px window gives %i vh",
    (start, y0, y1, h, expected) => {
      expect(draggedHeight(start, y0, y1, h)).toBeCloseTo(expected);
    },
  );

  it.each([
    [1000, 640, 300, true],
    [1000, 639, 300, false],
    [1000, 700, 300, true],
  ])("scrollHeight %i, top %i, visible %i: stick %s", (sh, top, ch, stick) => {
    expect(isNearBottom(sh, top, ch)).toBe(stick);
  });

  it.each([
    ["png", "image/png"],
    ["jpg", "image/jpeg"],
    ["jpeg", "image/jpeg"],
    ["gif", "image/gif"],
    ["webp", "image/webp"],
    ["heic", "image/jpeg"],
  ])("a .%s photo is %s", (ext, type) =>
    expect(photoContentType(ext)).toBe(type),
  );
});

describe("photo capture", () => {
  let shell: FakeShell;
  let size: number;
  beforeEach(() => {
    shell = installFakeShell();
    shell.answers.set("dialog|open", () => "/home/u/Pictures/Board.PNG");
    shell.answers.set("fs|stat", () => ({
      isFile: true,
      isDirectory: false,
      isSymlink: false,
      size,
      mtime: null,
    }));
    shell.answers.set("fs|read_file", () => new Uint8Array(size));
    // jsdom has no object URLs.
    URL.createObjectURL = vi.fn(() => "blob:photo");
  });
  afterEach(() => shell.restore());

  it.each([
    [MAX_PHOTO_BYTES, "added"],
    [MAX_PHOTO_BYTES + 1, "error"],
  ])("a photo of %i bytes is %s", async (bytes, kind) => {
    size = bytes;
    const result = await capturePhoto(0, 42);
    expect(result.kind).toBe(kind);
    if (result.kind === "added") {
      expect(result.attachment).toMatchObject({
        fileName: "Board.PNG",
        contentType: "image/png",
        timestampSec: 42,
      });
    }
    if (result.kind === "error")
      expect(result.message).toBe(PHOTO_TOO_LARGE_TEXT);
  });

  it("checks the size before reading, so a huge file is never read", async () => {
    size = 8 * 1024 * 1024 * 1024;
    const result = await capturePhoto(0, 0);
    expect(result).toEqual({
      kind: "error",
      message: "Photo exceeds the 2 MB limit. Please try again.",
    });
    expect(shell.callsTo("plugin:fs|read_file")).toEqual([]);
  });

  it("an eleventh photo is refused without opening the dialog", async () => {
    expect(await capturePhoto(10, 0)).toEqual({ kind: "limit" });
    expect(shell.callsTo("plugin:dialog|open")).toEqual([]);
  });

  it.each([
    [
      "a cancelled dialog",
      () => shell.answers.set("dialog|open", () => null),
      { kind: "cancelled" },
    ],
    [
      "an unreadable file",
      () => shell.failing.set("fs|stat", "path not allowed"),
      { kind: "error", message: expect.stringContaining("path not allowed") },
    ],
  ])("%s", async (_, setup, expected) => {
    size = 10;
    setup();
    expect(await capturePhoto(0, 0)).toEqual(expected);
  });
});
