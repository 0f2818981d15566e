// @vitest-environment node
import { createHash } from "node:crypto";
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
} from "../../testing/savingTestBed";
import type { RecorderEnvironment } from "../session/recorderEnvironment";

let bed: SavingTestBed;
let saverModule: typeof import("./recordingSaver");
let controllerModule: typeof import("../session/recordingController");
let entries: typeof import("../pendingSync/pendingEntries");
let auth: typeof import("../../session/auth/authStore");
let recording: typeof import("../store/recordingStore");
let alerts: typeof import("../../shell/alerts/alertStore");
let wav: typeof import("../capture/wav");

const folderOf = (id: string) => `/home/tester/Downloads/TavroNotes/1/${id}`;
let notified: [string, string][] = [];
let releaseKeyring: () => void = () => undefined;
let syncPendingRecordings: () => Promise<void>;

beforeAll(async () => {
  bed = await startSavingTestBed();
  saverModule = await import("./recordingSaver");
  controllerModule = await import("../session/recordingController");
  entries = await import("../pendingSync/pendingEntries");
  auth = await import("../../session/auth/authStore");
  recording = await import("../store/recordingStore");
  alerts = await import("../../shell/alerts/alertStore");
  wav = await import("../capture/wav");
  ({ syncPendingRecordings } = await import("../pendingSync/syncRun"));
}, 60000);
afterAll(async () => {
  vi.restoreAllMocks();
  await bed.close();
});
beforeEach(async () => {
  await bed.control.reset();
  bed.shell.settings.clear();
  bed.fs.files.clear();
  bed.fs.failing.length = 0;
  notified = [];
  releaseKeyring = () => undefined;
  alerts.useAlertStore.setState({ queue: [] });
  recording.useRecordingStore.getState().reset();
  recording.useRecordingStore.setState({ saveFailure: null });
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  const { token, user } = await bed.control.mintToken(SEED_EMAILS.individual);
  auth.useAuthStore.setState({ token, user, hydrated: true });
});

function environment(): RecorderEnvironment {
  const unused = () => {
    throw new Error("not used by saving");
  };
  return {
    mic: {
      requestAccess: unused,
      start: unused,
      setMuted: unused,
      stop: () => undefined,
    },
    encodeWav: wav.encodeWav,
    sendNotification: async (title: string, body: string) => {
      notified.push([title, body]);
    },
  } as unknown as RecorderEnvironment;
}

/** A recorder holding a stopped recording of `samples` under review, and its save jobs. */
function reviewing(
  samples: number,
  segments = [{ text: "We will ship on Friday.", start: 0, end: 2 }],
) {
  const controller = new controllerModule.RecordingController(environment());
  const saver = new saverModule.RecordingSaveJobs(controller);
  controller.setSaver(saver);
  const frames: Int16Array[] = [];
  for (let at = 0; at < samples; at += 1600)
    frames.push(
      Int16Array.from(
        { length: Math.min(1600, samples - at) },
        (_, i) => (((at + i) * 97) % 65536) - 32768,
      ),
    );
  controller.recordedChunks = frames;
  controller.meetingId = crypto.randomUUID();
  controller.pendingDurationSeconds = samples / 16000;
  controller.cachedWav = samples > 0 ? wav.encodeWav(frames) : null;
  recording.useRecordingStore.getState().replaceSegments(segments);
  recording.useRecordingStore.getState().setStatus("reviewing");
  return { controller, saver, id: controller.meetingId };
}

async function wavBytes(controller: {
  cachedWav: Blob | null;
}): Promise<Buffer> {
  return Buffer.from(await controller.cachedWav!.arrayBuffer());
}

const sha = (bytes: Uint8Array) =>
  createHash("sha256").update(bytes).digest("hex");
const titles = () => notified.map(([title]) => title);

describe("saving in the background", () => {
  it("to this computer online: written, registered, summarised into the transcript file", async () => {
    const { controller, saver, id } = reviewing(16000);
    const expected = await wavBytes(controller);
    saver.saveInBackground("Weekly", ["team"]);
    await saver.flushPendingSaves();
    expect(recording.useRecordingStore.getState().status).toBe("idle");
    expect(
      Buffer.from(bed.fs.files.get(`${folderOf(id!)}/recording.wav`)!).equals(
        expected,
      ),
    ).toBe(true);
    const [stored] = await bed.control.recordings();
    expect(stored!.record).toMatchObject({
      id,
      file_location: "local",
      file_name: "Weekly",
      file_tags: ["team"],
    });
    expect(await entries.readPendingEntries()).toEqual([]);
    expect(titles()).toEqual(["Recording stopped", "Recording saved"]);
    await vi.waitFor(() =>
      expect(
        JSON.parse(bed.fs.text(`${folderOf(id!)}/transcript.json`)),
      ).toMatchObject({
        summary: expect.stringContaining("We will ship on Friday."),
        action_items: ["We will ship on Friday."],
      }),
    );
  });

  it.each<[string, () => Promise<unknown>, { signsOut: boolean }]>([
    [
      "the service is unreachable",
      () => bed.control.goUnreachable(800),
      { signsOut: false },
    ],
    [
      "the session is refused (401)",
      () => bed.control.addFaultRule({ path: "/database/upload", status: 401 }),
      { signsOut: true },
    ],
    [
      // The sign-out the 401 starts waits for the keyring; nothing may use the session meanwhile.
      "the session is refused once (401) and the keyring is slow",
      async () => {
        releaseKeyring = bed.shell.hold("credential-store|delete");
        await bed.control.addFaultRule({
          path: "/database/upload",
          status: 401,
          times: 1,
        });
      },
      { signsOut: true },
    ],
  ])(
    "to this computer when %s: kept on disk and queued for the user who recorded it",
    async (_name, fault, { signsOut }) => {
      const { controller, saver, id } = reviewing(8000);
      const expected = await wavBytes(controller);
      await fault();
      saver.saveInBackground("Offline");
      await saver.flushPendingSaves();
      await bed.control.waitUntilUp();
      if (signsOut) {
        // The queue run the save started, if any, has had its turn before the sign-out ends.
        await syncPendingRecordings();
        releaseKeyring();
        await vi.waitFor(() =>
          expect(auth.useAuthStore.getState()).toMatchObject({
            token: null,
            signingOut: false,
          }),
        );
        expect(await bed.control.recordings()).toEqual([]);
      }
      expect(
        Buffer.from(bed.fs.files.get(`${folderOf(id!)}/recording.wav`)!).equals(
          expected,
        ),
      ).toBe(true);
      expect(await entries.readPendingEntries()).toMatchObject([
        { id, userId: "1", kind: "register-local" },
      ]);
      expect(titles()).toContain("Saved on this device");
      expect(titles()).not.toContain("Recording saved");
    },
  );

  it("to cloud storage refused by the service: kept on disk, queued as refused, noticed once", async () => {
    const { controller, saver, id } = reviewing(8000);
    const expected = await wavBytes(controller);
    await bed.control.addFaultRule({
      path: "/database/cloud/upload",
      status: 400,
      details: "Your plan does not allow this.",
    });
    saver.saveInBackground("Cloud", [], "s3");
    await saver.flushPendingSaves();
    expect(
      Buffer.from(bed.fs.files.get(`${folderOf(id!)}/recording.wav`)!).equals(
        expected,
      ),
    ).toBe(true);
    const [entry] = await entries.readPendingEntries();
    expect(entry).toMatchObject({
      id,
      kind: "upload-cloud",
      cloudProvider: "s3",
      attempts: 1,
      lastError: "Your plan does not allow this.",
      refusalAlerted: true,
    });
    expect(alerts.useAlertStore.getState().queue.map((a) => a.title)).toEqual([
      "Saved on this device",
    ]);
    expect(titles()).toEqual(["Recording stopped"]);
  });

  it("to cloud storage: the service holds the same bytes and the device copy is removed", async () => {
    const { controller, saver, id } = reviewing(16000);
    const expected = await wavBytes(controller);
    saver.saveInBackground("Cloud", [], "s3");
    await saver.flushPendingSaves();
    const [stored] = await bed.control.recordings();
    expect(stored!.audio!.sha256).toBe(sha(expected));
    expect(bed.fs.files.has(`${folderOf(id!)}/recording.wav`)).toBe(false);
    expect(await entries.readPendingEntries()).toEqual([]);
  });

  it("while a cloud upload hangs, the recording is already on disk and queued", async () => {
    const { controller, saver, id } = reviewing(8000);
    const expected = await wavBytes(controller);
    await bed.control.addFaultRule({
      path: "/database/cloud/upload",
      hang: true,
    });
    saver.saveInBackground("Hanging", [], "s3");
    await vi.waitFor(async () =>
      expect(await entries.readPendingEntries()).toMatchObject([
        { id, kind: "upload-cloud" },
      ]),
    );
    expect(
      Buffer.from(bed.fs.files.get(`${folderOf(id!)}/recording.wav`)!).equals(
        expected,
      ),
    ).toBe(true);
    expect(recording.useRecordingStore.getState().status).toBe("idle");
    await bed.control.reset(); // drops the held call: the service went away mid-upload
    await saver.flushPendingSaves();
    expect(await entries.readPendingEntries()).toMatchObject([
      { id, kind: "upload-cloud" },
    ]);
  });

  it("with no audio writes nothing and does not announce a saved recording", async () => {
    const { saver } = reviewing(0);
    saver.saveInBackground("Empty");
    await saver.flushPendingSaves();
    expect(bed.fs.files.size).toBe(0);
    expect(await bed.control.recordings()).toEqual([]);
    expect(titles()).toEqual(["Recording stopped"]);
  });

  it("that cannot write to disk keeps the recording under review with a clear error", async () => {
    const { controller, saver } = reviewing(8000);
    bed.fs.failing.push({
      op: "fs|write_file",
      error: "No space left on device",
    });
    saver.saveInBackground("Full disk");
    await saver.flushPendingSaves();
    const state = recording.useRecordingStore.getState();
    expect(state.status).toBe("reviewing");
    const text =
      "Couldn't save the recording on this computer: No space left on device";
    expect(state.error).toBe(text);
    expect(state.saveFailure).toEqual({
      recordingName: "Full disk",
      message: text,
    });
    expect(controller.recordedChunks.length).toBeGreaterThan(0);
    expect(await entries.readPendingEntries()).toEqual([]);
    expect(titles()).toEqual(["Couldn't save recording"]);
  });
});

describe("saving while the caller waits", () => {
  it("answers true for a deferred save and releases the session", async () => {
    const { saver } = reviewing(1600);
    await bed.control.goUnreachable(800);
    expect(await saver.save("Exit")).toBe(true);
    await bed.control.waitUntilUp();
    expect(recording.useRecordingStore.getState().status).toBe("idle");
    expect(titles()).toEqual(["Recording stopped", "Saved on this device"]);
    expect(notified[1]![1]).toBe('"Exit" will sync when you\'re back online.');
  });

  it("answers false on a failure and keeps the recording under review", async () => {
    const { saver } = reviewing(1600);
    bed.fs.failing.push({ op: "fs|mkdir", error: "Permission denied" });
    expect(await saver.save("Exit")).toBe(false);
    expect(recording.useRecordingStore.getState()).toMatchObject({
      status: "reviewing",
      error: "Couldn't save the recording on this computer: Permission denied",
    });
  });
});

describe("photos and waiting for background saves", () => {
  it("a failed photo upload does not stop the others; the recording counts as saved", async () => {
    const { saver } = reviewing(1600);
    recording.useRecordingStore.setState({
      sessionAttachments: ["a.png", "b.png", "c.png"].map((fileName, i) => ({
        id: `p${i}`,
        fileName,
        contentType: "image/png",
        bytes: new Uint8Array([i]),
        timestampSec: i,
        previewUrl: "blob:none",
      })),
    });
    await bed.control.addFaultRule({
      path: "/database/recording/:id/attachments",
      status: 500,
      times: 1,
    });
    saver.saveInBackground("Photos");
    await saver.flushPendingSaves();
    const [stored] = await bed.control.recordings();
    expect(stored!.attachments.map((a) => a.fileName)).toEqual([
      "b.png",
      "c.png",
    ]);
    expect(titles()).toContain("Recording saved");
  });

  it("flushPendingSaves resolves at once without saves and waits for saves started meanwhile", async () => {
    const idle = reviewing(0).saver;
    await idle.flushPendingSaves();
    const { controller, saver, id: first } = reviewing(1600);
    saver.saveInBackground("First");
    const flushed = saver.flushPendingSaves();
    // The next recording is put under review and saved on the same saver while it flushes.
    const second = crypto.randomUUID();
    controller.meetingId = second;
    controller.recordedChunks = [new Int16Array(1600).fill(7)];
    controller.cachedWav = null;
    recording.useRecordingStore.getState().setStatus("reviewing");
    saver.saveInBackground("Second");
    await flushed;
    expect(saver.pendingSaves.size).toBe(0);
    const stored = await bed.control.recordings();
    expect(stored.map((r) => r.record.id).sort()).toEqual(
      [first, second].sort(),
    );
    // Each save's summary runs on after it; let both finish before the service closes.
    for (const id of [first!, second])
      await vi.waitFor(() =>
        expect(
          JSON.parse(bed.fs.text(`${folderOf(id)}/transcript.json`)).summary,
        ).toBeTruthy(),
      );
  });
});
