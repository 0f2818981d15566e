// @vitest-environment node
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { SEED_EMAILS } from "../../../tests/service/state/seeds";
import type { RecordingInfo } from "../../recordings/model/recordingTypes";
import {
  startSavingTestBed,
  TEST_DOWNLOADS,
  type SavingTestBed,
} from "../../recordings/testing/savingTestBed";

let bed: SavingTestBed;
let notes: typeof import("./storeNotes");
const ROOT = `${TEST_DOWNLOADS}/TavroNotes`;
const encode = (value: unknown) =>
  new TextEncoder().encode(JSON.stringify(value));

beforeAll(async () => {
  bed = await startSavingTestBed();
  notes = await import("./storeNotes");
  await bed.signIn(SEED_EMAILS.individual);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  // Starting an in-process service and importing the modules is slow on a busy machine.
}, 60000);
afterAll(async () => {
  vi.restoreAllMocks();
  await bed.close();
});

function localRecord(transcriptPath: string): RecordingInfo {
  return {
    id: "r1",
    file_name: "Local",
    file_location: "local",
    transcript_location: transcriptPath,
  };
}

describe("storeNotes", () => {
  it("merges into the signed-in user's own transcript file", async () => {
    const path = `${ROOT}/1/r1/transcript.json`;
    bed.fs.dirs.add(`${ROOT}/1/r1`);
    bed.fs.files.set(path, encode({ segments: [[0, 1, "A", "x"]] }));
    await notes.storeNotes(localRecord(path), {
      summary: "New",
      action_items: ["Do"],
    });
    expect(JSON.parse(bed.fs.text(path))).toEqual({
      segments: [[0, 1, "A", "x"]],
      summary: "New",
      action_items: ["Do"],
    });
  });

  it.each([
    ["another user's folder", `${ROOT}/2/r1/transcript.json`],
    ["a path climbing out of the folder", `${ROOT}/1/../2/r1/transcript.json`],
    ["a path elsewhere in the home", "/home/tester/Documents/transcript.json"],
  ])("refuses %s and leaves the file alone", async (_name, path) => {
    const before = encode({ segments: [], summary: "kept" });
    bed.fs.dirs.add(path.slice(0, path.lastIndexOf("/")));
    bed.fs.files.set(path, before);
    await expect(
      notes.storeNotes(localRecord(path), { summary: "overwritten" }),
    ).rejects.toThrow(notes.NO_STORED_TRANSCRIPT);
    expect(bed.fs.files.get(path)).toEqual(before);
  });

  it("refuses a local recording whose transcript file is gone", async () => {
    const path = `${ROOT}/1/gone/transcript.json`;
    await expect(
      notes.storeNotes(localRecord(path), { summary: "x" }),
    ).rejects.toThrow(notes.NO_STORED_TRANSCRIPT);
    expect(bed.fs.files.has(path)).toBe(false);
  });

  it("sends a cloud recording's notes to the service with only the fields given", async () => {
    const [id] = await bed.control.seedRecordings(SEED_EMAILS.individual, {
      count: 1,
    });
    await notes.storeNotes(
      {
        id: id!,
        file_name: "Cloud",
        file_location: "s3",
        transcript_location: `transcripts/${id}.json`,
      },
      { summary_en: "[EN] s", original_language: "french" },
    );
    const stored = (await bed.control.recordings(SEED_EMAILS.individual)).find(
      (r) => r.record.id === id,
    )!;
    expect(stored.transcript).toMatchObject({
      summary: null,
      summary_en: "[EN] s",
      original_language: "french",
    });
  });
});
