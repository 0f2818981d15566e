// @vitest-environment node
// The detail screen falls back to a queued entry when the service has no such recording; the
// entry's paths come from the settings file and are read only inside the user's folder.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { SEED_EMAILS } from "../../../tests/service/state/seeds";
import {
  startSavingTestBed,
  TEST_DOWNLOADS,
  TEST_HOME,
  type SavingTestBed,
} from "../../recordings/testing/savingTestBed";

let bed: SavingTestBed;
let data: typeof import("./useRecordingData");
let content: typeof import("../../recordings/api/recordingContent");
let entries: typeof import("../../recordings/pendingSync/pendingEntries");
let view: typeof import("../../recordings/pendingSync/pendingSyncStore");

const ROOT = `${TEST_DOWNLOADS}/TavroNotes/1`;
const encode = (value: unknown) =>
  new TextEncoder().encode(JSON.stringify(value));

beforeAll(async () => {
  bed = await startSavingTestBed();
  data = await import("./useRecordingData");
  content = await import("../../recordings/api/recordingContent");
  entries = await import("../../recordings/pendingSync/pendingEntries");
  view = await import("../../recordings/pendingSync/pendingSyncStore");
  await bed.signIn(SEED_EMAILS.individual);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
}, 60000);
afterAll(async () => {
  vi.restoreAllMocks();
  await bed.close();
});

describe("the detail screen's fallback to a queued entry", () => {
  it.each([
    ["a path elsewhere in the home", `${TEST_HOME}/Documents`],
    ["a path climbing out of the folder", `${ROOT}/p1/../../../../Documents`],
  ])("reads nothing at %s", async (_name, folder) => {
    const audioPath = `${folder}/notes.wav`;
    const transcriptPath = `${folder}/notes.json`;
    bed.fs.files.set(audioPath, new Uint8Array([1, 2, 3]));
    bed.fs.files.set(transcriptPath, encode({ segments: [[0, 1, "A", "x"]] }));
    await entries.queuePendingRecording({
      id: "p1",
      userId: "1",
      kind: "register-local",
      title: "Planted",
      tags: [],
      audioPath,
      audioFileName: "notes.wav",
      transcriptPath,
      durationSeconds: 3,
      language: "english",
      recordingType: "live",
      createdAt: new Date().toISOString(),
      attachments: [],
    });
    view.refreshPendingView(await entries.readPendingEntries());
    bed.fs.calls.length = 0;

    const record = await data.fetchRecordingOrPending("p1");
    expect(record).toMatchObject({ id: "p1", pending_sync: true });
    const shown = await content.fetchRecordingContent(record);
    expect(shown.audio_path).toBeNull();
    expect(shown.transcript_data.segments).toEqual([]);
    expect(
      bed.fs.calls.filter(
        (c) =>
          c.path === audioPath ||
          c.path === transcriptPath ||
          !c.path.startsWith(`${ROOT}/`),
      ),
    ).toEqual([]);
  });
});
