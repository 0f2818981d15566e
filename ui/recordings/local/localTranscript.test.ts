// @vitest-environment node
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import type { SavingTestBed } from "../testing/savingTestBed";
import { startSavingTestBed } from "../testing/savingTestBed";

let bed: SavingTestBed;
let transcript: typeof import("./localTranscript");
const folder = "/home/tester/Downloads/TavroNotes/1/r1";
const path = `${folder}/transcript.json`;

beforeAll(async () => {
  bed = await startSavingTestBed();
  transcript = await import("./localTranscript");
  bed.fs.dirs.add(folder);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
}, 60000);
afterAll(async () => {
  vi.restoreAllMocks();
  await bed.close();
});

describe("updateLocalTranscript", () => {
  it("on a missing file creates it with an empty segment list and the fields", async () => {
    bed.fs.files.delete(path);
    await transcript.updateLocalTranscript(path, {
      summary: "S",
      action_items: ["a"],
    });
    expect(JSON.parse(bed.fs.text(path))).toEqual({
      segments: [],
      summary: "S",
      action_items: ["a"],
    });
  });

  it("keeps the fields it does not name", async () => {
    bed.fs.files.set(
      path,
      new TextEncoder().encode(
        JSON.stringify({ segments: [[0, 1, "A", "x"]], is_refined: true }),
      ),
    );
    await transcript.updateLocalTranscript(path, { summary: null });
    expect(JSON.parse(bed.fs.text(path))).toEqual({
      segments: [[0, 1, "A", "x"]],
      is_refined: true,
      summary: null,
    });
  });

  it.each([
    ["a file that is not JSON", "{not json", null],
    [
      "a file that cannot be read",
      JSON.stringify({ segments: [[0, 1, "A", "keep"]] }),
      "read_text_file",
    ],
  ])(
    "fails the merge on %s and leaves the file as it was",
    async (_name, content, failingOp) => {
      const before = new TextEncoder().encode(content);
      bed.fs.files.set(path, before);
      if (failingOp)
        bed.fs.failing.push({ op: `fs|${failingOp}`, error: "I/O error" });
      try {
        await expect(
          transcript.updateLocalTranscript(path, { summary: "S" }),
        ).rejects.toThrow();
      } finally {
        bed.fs.failing.length = 0;
      }
      expect(bed.fs.files.get(path)).toEqual(before);
    },
  );

  it("runs merges of one file one after another, so no field is lost", async () => {
    bed.fs.files.set(
      path,
      new TextEncoder().encode(JSON.stringify({ segments: [] })),
    );
    await Promise.all([
      transcript.updateLocalTranscript(path, { summary: "S" }),
      transcript.updateLocalTranscript(path, { summary_en: "E" }),
      transcript.updateLocalTranscript(path, { original_language: "de" }),
    ]);
    expect(JSON.parse(bed.fs.text(path))).toEqual({
      segments: [],
      summary: "S",
      summary_en: "E",
      original_language: "de",
    });
  });

  it("writes through a temporary file, so a failed write leaves the old content", async () => {
    const before = new TextEncoder().encode(
      JSON.stringify({ segments: [], summary: "old" }),
    );
    bed.fs.files.set(path, before);
    bed.fs.failing.push({ op: "fs|rename", error: "No space left on device" });
    try {
      await expect(
        transcript.updateLocalTranscript(path, { summary: "new" }),
      ).rejects.toThrow("No space");
    } finally {
      bed.fs.failing.length = 0;
    }
    expect(bed.fs.files.get(path)).toEqual(before);
    expect([...bed.fs.files.keys()].filter((p) => p.includes(".tmp-"))).toEqual(
      [],
    );
  });
});
