// @vitest-environment node
import {
  afterAll,
  beforeAll,
  beforeEach,
  describe,
  expect,
  it,
  vi,
} from "vitest";
import { SEED_EMAILS } from "../../../tests/service/state/seeds";
import {
  startSavingTestBed,
  type SavingTestBed,
} from "../testing/savingTestBed";

let bed: SavingTestBed;
let content: typeof import("./recordingContent");
const mine = "/home/tester/Downloads/TavroNotes/1/r1";
const theirs = "/home/tester/Downloads/TavroNotes/2/r2";

beforeAll(async () => {
  bed = await startSavingTestBed();
  content = await import("./recordingContent");
  for (const folder of [mine, theirs]) {
    bed.fs.dirs.add(folder);
    bed.fs.files.set(`${folder}/recording.wav`, new Uint8Array([1, 2, 3]));
    bed.fs.files.set(
      `${folder}/transcript.json`,
      new TextEncoder().encode(
        JSON.stringify({
          segments: [[0, 1, "A", folder]],
          summary: "S",
          action_items: ["a"],
        }),
      ),
    );
  }
}, 60000);
afterAll(async () => {
  vi.restoreAllMocks();
  await bed.close();
});
beforeEach(async () => {
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  bed.fs.calls.length = 0;
  await bed.signIn(SEED_EMAILS.individual);
});

const local = (audio: string | null, transcript: string | null) => ({
  id: "r",
  file_name: "R",
  file_location: "local",
  file_url: audio,
  transcript_location: transcript,
});

describe("fetchRecordingContent of a local recording", () => {
  it("reads the transcript inside the signed-in user's recordings folder and names the audio file without reading it", async () => {
    const created = vi.spyOn(URL, "createObjectURL");
    const answer = await content.fetchRecordingContent(
      local(`${mine}/recording.wav`, `${mine}/transcript.json`),
    );
    expect(answer.audio_url).toBeNull();
    expect(answer.audio_path).toBe(`${mine}/recording.wav`);
    // Every read of the content would otherwise copy the whole audio into a new object URL.
    expect(created).not.toHaveBeenCalled();
    expect(
      bed.fs.calls.filter((c) => c.op === "fs|read_file").map((c) => c.path),
    ).toEqual([]);
    expect(answer.transcript_data).toEqual({
      segments: [[0, 1, "A", mine]],
      summary: "S",
      action_items: ["a"],
      summary_en: null,
      action_items_en: null,
      original_language: null,
      isRefined: false,
    });
  });

  it.each([
    [
      "another user's folder",
      `${theirs}/recording.wav`,
      `${theirs}/transcript.json`,
    ],
    [
      "a path stepping out of the folder",
      `${mine}/../../2/r2/recording.wav`,
      `${mine}/../../2/r2/transcript.json`,
    ],
    ["a path elsewhere", "/etc/passwd", "/etc/hosts"],
    ["no paths", null, null],
  ])("opens nothing outside it: %s", async (_name, audio, transcript) => {
    const answer = await content.fetchRecordingContent(
      local(audio, transcript),
    );
    expect(answer.audio_url).toBeNull();
    expect(answer.audio_path).toBeNull();
    expect(answer.transcript_data.segments).toEqual([]);
    expect(answer.transcript_data.summary).toBeNull();
    expect(bed.fs.calls).toEqual([]);
  });
});

describe("fetchRecordingContent of a cloud recording", () => {
  it("reads a recording with both drive identifiers through Google Drive", async () => {
    await bed.control.patchUser(SEED_EMAILS.individual, {
      drives: { google: true, onedrive: true },
    });
    await expect(
      content.fetchRecordingContent({
        id: "nope",
        file_name: "x",
        google_drive_file_id: "g",
        onedrive_file_id: "o",
      }),
    ).rejects.toMatchObject({ response: { status: 404 } });
    const requests = await bed.control.requests();
    expect(
      requests.map((r) => r.path).filter((p) => p.includes("/cloud/")),
    ).toEqual(["/api/cloud/google/file/nope"]);
  });
});
