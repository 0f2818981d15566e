// @vitest-environment node
// A service that takes a call and never answers must not hold the queue: the run ends with the
// entry kept, and the next run sends it once the service answers again.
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
let entries: typeof import("./pendingEntries");
let run: typeof import("./syncRun");
let client: typeof import("../../session/api/apiClient");

const USER = "1";
const root = `/home/tester/Downloads/TavroNotes/${USER}`;

beforeAll(async () => {
  bed = await startSavingTestBed();
  entries = await import("./pendingEntries");
  run = await import("./syncRun");
  client = await import("../../session/api/apiClient");
}, 60000);
afterAll(async () => {
  vi.restoreAllMocks();
  await bed.close();
});
beforeEach(async () => {
  await bed.reset();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  await bed.signIn(SEED_EMAILS.individual);
});

async function queueLocal(id: string): Promise<void> {
  const folder = `${root}/${id}`;
  bed.fs.dirs.add(folder);
  bed.fs.files.set(`${folder}/recording.wav`, new Uint8Array(1000));
  bed.fs.files.set(
    `${folder}/transcript.json`,
    new TextEncoder().encode(
      JSON.stringify({ segments: [[0, 1, "A", "Hello."]], summary: "s" }),
    ),
  );
  await entries.queuePendingRecording({
    id,
    userId: USER,
    kind: "register-local",
    title: `Title ${id}`,
    tags: [],
    audioPath: `${folder}/recording.wav`,
    audioFileName: "recording.wav",
    transcriptPath: `${folder}/transcript.json`,
    durationSeconds: 12,
    language: "english",
    recordingType: "live",
    createdAt: new Date().toISOString(),
    attachments: [],
  });
}

describe("the pending-sync queue against a service that stops answering", () => {
  it("ends the run when the call times out and sends the entry on the next run", async () => {
    await queueLocal("held");
    const rule = await bed.control.addFaultRule({
      method: "POST",
      path: "/database/upload",
      hang: true,
    });
    const saved = client.apiClient.defaults.timeout;
    client.apiClient.defaults.timeout = 300; // the client's default bound, made small for the test
    try {
      await run.syncPendingRecordings();
    } finally {
      client.apiClient.defaults.timeout = saved;
    }
    const kept = await entries.readPendingEntries();
    expect(kept.map((e) => [e.id, e.attempts])).toEqual([["held", 1]]);
    expect(await bed.control.recordings()).toEqual([]);

    await bed.control.removeFaultRule(rule);
    await run.syncPendingRecordings();
    expect(await entries.readPendingEntries()).toEqual([]);
    expect((await bed.control.recordings()).map((r) => r.record.id)).toEqual([
      "held",
    ]);
  });
});
