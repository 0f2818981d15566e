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
} from "../../recordings/testing/savingTestBed";
import {
  CLOUD_UPLOAD_ANSWERS,
  PHOTO_UPLOAD_ANSWERS,
  REGISTRATION_ANSWERS,
} from "../../recordings/testing/serviceAnswers";
import type { RecorderEnvironment } from "../session/recorderEnvironment";
import type { PendingSyncEntry } from "../../recordings/pendingSync/pendingEntries";

let bed: SavingTestBed;
let saverModule: typeof import("./recordingSaver");
let controllerModule: typeof import("../session/recordingController");
let entries: typeof import("../../recordings/pendingSync/pendingEntries");
let auth: typeof import("../../session/auth/authStore");
let recording: typeof import("../store/recordingStore");
let alerts: typeof import("../../common/alerts/alertStore");
let wav: typeof import("../capture/wav");
let run: typeof import("../../recordings/pendingSync/syncRun");
let failures: typeof import("../../recordings/pendingSync/saveFailureReport");
let api: typeof import("../../session/api/apiClient");
let languages: typeof import("../../session/language/languageStore");
let reported: { recordingName: string; message: string }[] = [];
let preferences: typeof import("../../session/storage/storagePreferenceStore");
let pendingView: typeof import("../../recordings/pendingSync/pendingSyncStore");

const folderOf = (id: string) => `/home/tester/Downloads/TavroNotes/1/${id}`;
let notified: [string, string][] = [];
let releaseKeyring: () => void = () => undefined;

beforeAll(async () => {
  bed = await startSavingTestBed();
  saverModule = await import("./recordingSaver");
  controllerModule = await import("../session/recordingController");
  entries = await import("../../recordings/pendingSync/pendingEntries");
  auth = await import("../../session/auth/authStore");
  recording = await import("../store/recordingStore");
  alerts = await import("../../common/alerts/alertStore");
  wav = await import("../capture/wav");
  run = await import("../../recordings/pendingSync/syncRun");
  failures = await import("../../recordings/pendingSync/saveFailureReport");
  api = await import("../../session/api/apiClient");
  languages = await import("../../session/language/languageStore");
  preferences = await import("../../session/storage/storagePreferenceStore");
  pendingView = await import("../../recordings/pendingSync/pendingSyncStore");
  failures.setSaveFailureReporter((f) => reported.push(f));
}, 60000);
afterAll(async () => {
  vi.restoreAllMocks();
  await bed.close();
});
beforeEach(async () => {
  await bed.reset();
  notified = [];
  reported = [];
  useStoragePreference("local");
  releaseKeyring = () => undefined;
  alerts.useAlertStore.setState({ queue: [] });
  recording.useRecordingStore.getState().reset();
  recording.useRecordingStore.setState({ saveFailure: null });
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  await bed.signIn(SEED_EMAILS.individual);
});

function useStoragePreference(preference: "local" | "drive"): void {
  preferences.useStoragePreferenceStore.setState({ preference });
}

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
        await run.syncPendingRecordings();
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
  it("a photo the service refuses does not stop the others; the recording counts as saved", async () => {
    const { saver, id } = reviewing(1600);
    withPhotos("a.png", "b.png", "c.png");
    await bed.control.addFaultRule({
      path: "/database/recording/:id/attachments",
      status: 400,
      details: "The file is not an image.",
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
    // Not sent again: its file stays in the folder, and nothing waits in the queue.
    expect(await entries.readPendingEntries()).toEqual([]);
    expect(bed.fs.files.has(`${folderOf(id!)}/attachments/p0_a.png`)).toBe(
      true,
    );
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

/** Holds the service client's next registration of `id` until released. */
function holdRegistration(id: string) {
  let arrive!: () => void;
  let release!: () => void;
  const reached = new Promise<void>((resolve) => (arrive = resolve));
  const gate = new Promise<void>((resolve) => (release = resolve));
  const interceptor = api.apiClient.interceptors.request.use(async (config) => {
    const body: unknown =
      typeof config.data === "string" ? JSON.parse(config.data) : config.data;
    if (
      config.url === "/database/upload" &&
      (body as { id?: unknown } | null)?.id === id
    ) {
      api.apiClient.interceptors.request.eject(interceptor);
      arrive();
      await gate;
    }
    return config;
  });
  return { reached, release };
}

/** An older recording already waiting in the queue, as an earlier offline save left it. */
async function queuedEarlier(id: string): Promise<void> {
  const folder = folderOf(id);
  bed.fs.dirs.add(folder);
  bed.fs.files.set(`${folder}/recording.wav`, new Uint8Array(100));
  bed.fs.files.set(
    `${folder}/transcript.json`,
    new TextEncoder().encode(
      JSON.stringify({ segments: [], summary: "done", action_items: null }),
    ),
  );
  await entries.queuePendingRecording({
    id,
    userId: "1",
    kind: "register-local",
    title: "Earlier",
    tags: [],
    audioPath: `${folder}/recording.wav`,
    audioFileName: "recording.wav",
    transcriptPath: `${folder}/transcript.json`,
    durationSeconds: 1,
    language: "english",
    recordingType: "live",
    createdAt: new Date().toISOString(),
    attachments: [],
  });
}

function syncedNotices(): string[] {
  return bed.shell
    .callsTo("plugin:notification|notify")
    .map((c) => (c.args as { options: { title: string } }).options.title)
    .filter((title) => title.includes("synced"));
}

describe("a save and a sync run never work on the same recording", () => {
  it.each<{
    name: string;
    destination: "local" | "s3";
    /** Holds the save once its entry is stored. */
    holdSave: (id: string) => { reached: Promise<void>; release(): void };
    /** An older entry waits in the queue; the run is held on it until the save has finished. */
    runOutlivesSave: boolean;
  }>([
    {
      name: "a run that read the list during a local save reaches it after the save finished",
      destination: "local",
      holdSave: (id) => holdRegistration(id),
      runOutlivesSave: true,
    },
    {
      name: "a run that read the list during a cloud save reaches it after the save finished",
      destination: "s3",
      holdSave: () => bed.hold("http|fetch_send", "/database/cloud/upload"),
      runOutlivesSave: true,
    },
    {
      name: "a run that reads the list the moment a cloud save has stored its entry",
      destination: "s3",
      holdSave: () => bed.hold("store|save"),
      runOutlivesSave: false,
    },
  ])("$name", async ({ destination, holdSave, runOutlivesSave }) => {
    if (runOutlivesSave) await queuedEarlier("earlier");
    const { saver, id } = reviewing(8000);
    const saveHeld = holdSave(id!);
    saver.saveInBackground("Racing", [], destination);
    await saveHeld.reached;
    const runHeld = runOutlivesSave
      ? bed.hold("fs|read_text_file", "/earlier/transcript.json")
      : null;
    const running = run.syncPendingRecordings();
    if (runHeld) await runHeld.reached;
    else await running;
    saveHeld.release();
    await saver.flushPendingSaves();
    runHeld?.release();
    await running;

    expect(reported).toEqual([]);
    const held = (await bed.control.recordings()).filter(
      (r) => r.record.id === id,
    );
    expect(held).toHaveLength(1);
    expect(held[0]!.record.file_location === "local").toBe(
      destination === "local",
    );
    // Only the earlier entry was the run's.
    expect(syncedNotices()).toEqual(
      runOutlivesSave ? ["Recording synced"] : [],
    );
    expect(titles()).toContain("Recording saved");
    expect(await entries.readPendingEntries()).toEqual([]);
  });
});

/** The queue as stored in the settings, read while the queue's own writes may be held. */
function storedQueue(): import("../../recordings/pendingSync/pendingEntries").PendingSyncEntry[] {
  const list = bed.shell.settings.get("pendingRecordingSync");
  return Array.isArray(list) ? list : [];
}

/** Puts photos with these names into the session, in order: ids p0, p1, …, bytes [i, i, i]. */
function withPhotos(...names: string[]): void {
  recording.useRecordingStore.setState({
    sessionAttachments: names.map((fileName, i) => ({
      id: `p${i}`,
      fileName,
      contentType: "image/png",
      bytes: new Uint8Array([i, i, i]),
      timestampSec: i,
      previewUrl: "blob:none",
    })),
  });
}

function withPhoto(): void {
  recording.useRecordingStore.setState({
    sessionAttachments: [
      {
        id: "p1",
        fileName: "board.png",
        contentType: "image/png",
        bytes: new Uint8Array([7, 7]),
        timestampSec: 3,
        previewUrl: "blob:none",
      },
    ],
  });
}

describe("what the queued entry carries from the start", () => {
  it.each<{
    chosen: "local" | "s3" | "onedrive" | "drive" | null;
    preference: "local" | "drive";
    kind: string;
    cloudProvider: string | undefined;
  }>([
    {
      chosen: "s3",
      preference: "local",
      kind: "upload-cloud",
      cloudProvider: "s3",
    },
    {
      chosen: "onedrive",
      preference: "local",
      kind: "upload-cloud",
      cloudProvider: "onedrive",
    },
    {
      chosen: null,
      preference: "drive",
      kind: "upload-cloud",
      cloudProvider: "google",
    },
    {
      chosen: "local",
      preference: "drive",
      kind: "register-local",
      cloudProvider: undefined,
    },
  ])(
    "chosen $chosen with the preference $preference: queued as $kind $cloudProvider, its photo already parked",
    async ({ chosen, preference, kind, cloudProvider }) => {
      useStoragePreference(preference);
      const { saver, id } = reviewing(8000);
      withPhoto();
      const stored = bed.hold("store|save");
      saver.saveInBackground("Chosen", [], chosen);
      await stored.reached;
      // The entry as a crash at this moment would leave it: before the policy is read.
      const [entry] = storedQueue();
      const photo = `${folderOf(id!)}/attachments/p1_board.png`;
      const parked = bed.fs.files.get(photo);
      stored.release();
      await saver.flushPendingSaves();
      expect(parked).toEqual(new Uint8Array([7, 7]));
      expect(entry).toMatchObject({ id, kind });
      expect(entry!.cloudProvider).toBe(cloudProvider);
      expect(entry!.attachments).toEqual([
        {
          path: photo,
          fileName: "board.png",
          contentType: "image/png",
          timestampSec: 3,
        },
      ]);
    },
  );

  it("the organisation's policy still moves a recording chosen for this computer to its cloud", async () => {
    await bed.signIn(SEED_EMAILS.enterpriseMember);
    const { saver, id } = reviewing(8000);
    await bed.control.addFaultRule({
      path: "/database/cloud/upload",
      drop: true,
    });
    saver.saveInBackground("Mandated", [], "local");
    await saver.flushPendingSaves();
    expect(await entries.readPendingEntries()).toMatchObject([
      { id, kind: "upload-cloud", cloudProvider: "s3" },
    ]);
  });

  it("a photo uploaded with its recording leaves no parked copy behind", async () => {
    const { saver, id } = reviewing(8000);
    withPhoto();
    saver.saveInBackground("Photo");
    await saver.flushPendingSaves();
    const [stored] = await bed.control.recordings();
    expect(stored!.attachments.map((a) => a.fileName)).toEqual(["board.png"]);
    expect(bed.fs.files.has(`${folderOf(id!)}/attachments/p1_board.png`)).toBe(
      false,
    );
  });

  it("a sign-out during capture keeps the language the recording was made in", async () => {
    const { saver, id } = reviewing(8000);
    languages.useLanguageStore.setState({ language: "german", userId: "1" });
    recording.useRecordingStore.getState().setStatus("connecting");
    recording.useRecordingStore.getState().setStatus("reviewing");
    // What a sign-out does to the stores, in its order.
    auth.useAuthStore.setState({ token: null, user: null });
    languages.useLanguageStore.getState().reset();
    saver.saveInBackground("Signed out");
    await saver.flushPendingSaves();
    expect(await entries.readPendingEntries()).toMatchObject([
      { id, userId: "1", language: "german" },
    ]);
  });
});

describe("a full disk", () => {
  it.each<{
    name: string;
    destination: "s3" | "local";
    /** How the upload ends: taken, no answer, or the service too busy to take it. */
    upload: "taken" | "dropped" | "busy";
    waited: boolean;
  }>([
    {
      name: "a cloud save is uploaded straight away",
      destination: "s3",
      upload: "taken",
      waited: false,
    },
    {
      name: "a waited cloud save is uploaded straight away",
      destination: "s3",
      upload: "taken",
      waited: true,
    },
    {
      name: "a cloud save the service cannot take stays open and says both failed",
      destination: "s3",
      upload: "dropped",
      waited: false,
    },
    {
      name: "a cloud save the service is too busy for stays open with the service's words",
      destination: "s3",
      upload: "busy",
      waited: false,
    },
    {
      name: "a save to this computer stays open with the write error",
      destination: "local",
      upload: "taken",
      waited: true,
    },
  ])("$name", async ({ destination, upload, waited }) => {
    const { controller, saver } = reviewing(8000);
    const expected = await wavBytes(controller);
    bed.fs.failing.push({
      op: "fs|write_file",
      error: "No space left on device",
    });
    if (upload !== "taken")
      await bed.control.addFaultRule({
        path: "/database/cloud/upload",
        ...(upload === "dropped"
          ? { drop: true }
          : { status: 503, message: "Down for maintenance" }),
      });
    let answered: boolean | null = null;
    if (waited) answered = await saver.save("Full", [], destination);
    else {
      saver.saveInBackground("Full", [], destination);
      await saver.flushPendingSaves();
    }
    const state = recording.useRecordingStore.getState();
    const held = await bed.control.recordings();
    if (destination === "s3" && upload === "taken") {
      expect(held.map((r) => r.audio?.sha256)).toEqual([sha(expected)]);
      expect(state.status).toBe("idle");
      if (waited) expect(answered).toBe(true);
      else expect(titles()).toContain("Recording saved");
      return;
    }
    expect(held).toEqual([]);
    expect(state.status).toBe("reviewing");
    expect(controller.recordedChunks.length).toBeGreaterThan(0);
    expect(state.error).toContain(
      "Couldn't save the recording on this computer: No space left on device",
    );
    if (destination === "s3")
      expect(state.error).toContain(
        upload === "busy"
          ? "Uploading it failed too (Down for maintenance)"
          : "Uploading it failed too (the service could not be reached)",
      );
    expect(await entries.readPendingEntries()).toEqual([]);
  });
});

describe("a registration the service refuses", () => {
  it.each([["in the background"], ["while the caller waits"]])(
    "fails the save %s; the files stay in the folder",
    async (mode) => {
      const { saver, id } = reviewing(8000);
      await bed.control.addFaultRule({
        path: "/database/upload",
        status: 400,
        details: "Recording metadata is invalid.",
      });
      if (mode === "while the caller waits") {
        expect(await saver.save("Refused")).toBe(false);
        expect(recording.useRecordingStore.getState()).toMatchObject({
          status: "reviewing",
          error: "Recording metadata is invalid.",
        });
      } else {
        saver.saveInBackground("Refused");
        await saver.flushPendingSaves();
        expect(recording.useRecordingStore.getState().saveFailure).toEqual({
          recordingName: "Refused",
          message: "Recording metadata is invalid.",
        });
        expect(titles()).toContain("Couldn't save recording");
      }
      expect(await entries.readPendingEntries()).toEqual([]);
      expect(bed.fs.files.has(`${folderOf(id!)}/recording.wav`)).toBe(true);
      expect(alerts.useAlertStore.getState().queue).toEqual([]);
    },
  );
});

/** Puts a recording of `samples` on the controller as the widget's Stop finds it: still capturing. */
function capturing(samples: number) {
  const session = reviewing(samples);
  session.controller.cachedWav = null;
  recording.useRecordingStore.getState().setDuration(samples / 16000);
  recording.useRecordingStore.getState().setStatus("recording");
  return session;
}

type SaveWay = "the save dialog" | "the widget's Stop" | "the exit save";

/** Saves a recording the way the user's action does; answers its id and title. */
async function saveThrough(
  way: SaveWay,
): Promise<{ id: string; title: RegExp }> {
  if (way === "the save dialog") {
    const { saver, id } = reviewing(8000);
    saver.saveInBackground("Standup", ["team"]);
    await saver.flushPendingSaves();
    return { id: id!, title: /^Standup$/ };
  }
  if (way === "the widget's Stop") {
    const { controller, saver, id } = capturing(8000);
    await controller.stopAndAutoSave();
    await saver.flushPendingSaves();
    return { id: id!, title: /^Meeting - / };
  }
  const { controller, id } = reviewing(8000);
  await controller.saveForExit();
  return { id: id!, title: /^Meeting - / };
}

describe("a registration answered with a failure once", () => {
  const ways: SaveWay[] = [
    "the save dialog",
    "the widget's Stop",
    "the exit save",
  ];
  it.each(
    REGISTRATION_ANSWERS.flatMap((answer) =>
      ways.map((way) => ({ ...answer, way })),
    ),
  )("$name, saved from $way", async ({ answer, busy, text, way }) => {
    await bed.control.addFaultRule({
      path: "/database/upload",
      ...answer,
      times: 1,
    });
    const { id, title } = await saveThrough(way);
    const state = recording.useRecordingStore.getState();
    expect(bed.fs.files.has(`${folderOf(id)}/recording.wav`)).toBe(true);
    expect(alerts.useAlertStore.getState().queue).toEqual([]);

    if (busy) {
      // What an unreachable service gives: kept on this device, queued, sent by the next run.
      expect(state.status).toBe("idle");
      expect(state.saveFailure).toBeNull();
      expect(titles()).toContain("Saved on this device");
      expect(titles()).not.toContain("Couldn't save recording");
      if (way === "the exit save")
        expect(await entries.readPendingEntries()).toMatchObject([
          { id, kind: "register-local", attempts: 0 },
        ]);
      await run.syncPendingRecordings();
      expect(await entries.readPendingEntries()).toEqual([]);
      const [stored] = await bed.control.recordings();
      expect(stored!.record).toMatchObject({ id, file_location: "local" });
      const registrations = (await bed.control.requests())
        .filter((r) => r.path === "/api/database/upload")
        .map((r) => r.outcome);
      expect(registrations).toEqual([answer.status, 200]);
      return;
    }
    // The service refused this recording: the save fails with its words, the files stay.
    expect(await entries.readPendingEntries()).toEqual([]);
    expect(await bed.control.recordings()).toEqual([]);
    if (way === "the exit save") {
      expect(state).toMatchObject({ status: "reviewing", error: text });
    } else {
      expect(state.saveFailure).toEqual({
        recordingName: expect.stringMatching(title),
        message: text,
      });
      expect(titles()).toContain("Couldn't save recording");
    }
  });
});

describe("a cloud upload answered with a failure once, saved from the save dialog", () => {
  it.each(CLOUD_UPLOAD_ANSWERS)("$name", async ({ answer, busy, text }) => {
    await bed.control.addFaultRule({
      path: "/database/cloud/upload",
      ...answer,
      times: 1,
    });
    const { controller, saver, id } = reviewing(8000);
    const expected = await wavBytes(controller);
    saver.saveInBackground("Standup", ["team"], "s3");
    await saver.flushPendingSaves();
    // The run a deferred save starts, or the next timed one.
    await run.syncPendingRecordings({ retryRefused: false });
    const uploads = (await bed.control.requests())
      .filter((r) => r.path === "/api/database/cloud/upload")
      .map((r) => r.outcome);
    const state = recording.useRecordingStore.getState();
    expect(state.status).toBe("idle");
    expect(state.saveFailure).toBeNull();
    expect(titles()).not.toContain("Couldn't save recording");

    if (busy) {
      // Kept like an unreachable service: no refusal, no notice, uploaded by the next run.
      expect(alerts.useAlertStore.getState().queue).toEqual([]);
      expect(titles()).toContain("Saved on this device");
      expect(uploads).toEqual([answer.status, 200]);
      expect(await entries.readPendingEntries()).toEqual([]);
      const [stored] = await bed.control.recordings();
      expect(stored!.record.id).toBe(id);
      expect(stored!.audio!.sha256).toBe(sha(expected));
      expect(bed.fs.files.has(`${folderOf(id!)}/recording.wav`)).toBe(false);
      return;
    }
    // Refused: kept on this device, marked, shown once; the timed runs leave it alone.
    expect(uploads).toEqual([answer.status]);
    const [entry] = await entries.readPendingEntries();
    expect(entry).toMatchObject({
      id,
      kind: "upload-cloud",
      attempts: 1,
      lastError: text,
      refusalAlerted: true,
    });
    expect(entry!.refusedAt).toBeTruthy();
    expect(
      alerts.useAlertStore.getState().queue.map((a) => [a.title, a.message]),
    ).toEqual([["Saved on this device", text]]);
    expect(
      Buffer.from(bed.fs.files.get(`${folderOf(id!)}/recording.wav`)!).equals(
        expected,
      ),
    ).toBe(true);
  });
});

describe("a cloud upload answered 401, saved from the save dialog", () => {
  it("ends the session after one call; kept on disk, queued unrefused, uploaded after the next sign-in", async () => {
    const rule = await bed.control.addFaultRule({
      path: "/database/cloud/upload",
      status: 401,
    });
    const { controller, saver, id } = reviewing(8000);
    const expected = await wavBytes(controller);
    saver.saveInBackground("Standup", ["team"], "s3");
    await saver.flushPendingSaves();
    await bed.signedOut();
    // The next timed runs send nothing.
    await run.syncPendingRecordings();
    expect(await bed.outcomesOf("/database/cloud/upload")).toEqual([401]);
    const [entry] = await entries.readPendingEntries();
    expect(entry).toMatchObject({ id, userId: "1", kind: "upload-cloud" });
    expect(entry!.refusedAt).toBeUndefined();
    expect(alerts.useAlertStore.getState().queue).toEqual([]);
    expect(recording.useRecordingStore.getState().saveFailure).toBeNull();
    expect(
      Buffer.from(bed.fs.files.get(`${folderOf(id!)}/recording.wav`)!).equals(
        expected,
      ),
    ).toBe(true);

    await bed.control.removeFaultRule(rule);
    await bed.signIn(SEED_EMAILS.individual);
    await run.syncPendingRecordings({ retryRefused: true });
    expect(await bed.outcomesOf("/database/cloud/upload")).toEqual([401, 200]);
    const [stored] = await bed.control.recordings();
    expect(stored!.record.id).toBe(id);
    expect(stored!.audio!.sha256).toBe(sha(expected));
    expect(bed.fs.files.has(`${folderOf(id!)}/recording.wav`)).toBe(false);
    expect(await entries.readPendingEntries()).toEqual([]);
  });
});

describe("photos the service cannot take at once, saved from the save dialog", () => {
  it.each(PHOTO_UPLOAD_ANSWERS.filter((a) => a.waits))(
    "the first photo answered $name waits, with the one after it, for the next run",
    async ({ answer, signsOut }) => {
      const { saver, id } = reviewing(8000);
      withPhotos("one.png", "two.png");
      const parked = (i: number, name: string) =>
        `${folderOf(id!)}/attachments/p${i}_${name}`;
      await bed.control.addFaultRule({
        path: "/database/recording/:id/attachments",
        ...answer,
        times: 1,
      });
      saver.saveInBackground("Photos");
      await saver.flushPendingSaves();
      const photoCalls = () =>
        bed.outcomesOf(`/database/recording/${id!}/attachments`);
      expect(titles()).toEqual(["Recording stopped", "Recording saved"]);
      expect((await photoCalls()).length).toBe(1);
      // The recording is on the service; the queue keeps only its photos, shown as no pending row.
      const [entry] = await entries.readPendingEntries();
      expect(entry).toMatchObject({ id, deliveredId: id });
      expect(entry!.attachments.map((a) => a.fileName)).toEqual([
        "one.png",
        "two.png",
      ]);
      if (signsOut) {
        await bed.signedOut();
        await bed.signIn(SEED_EMAILS.individual);
      } else {
        expect(pendingView.usePendingSyncStore.getState()).toMatchObject({
          entries: [],
          photosWaiting: 1,
        });
      }
      await run.syncPendingRecordings();
      const [stored] = await bed.control.recordings();
      expect(stored!.attachments).toEqual([
        {
          fileName: "one.png",
          sha256: sha(new Uint8Array([0, 0, 0])),
          size: 3,
        },
        {
          fileName: "two.png",
          sha256: sha(new Uint8Array([1, 1, 1])),
          size: 3,
        },
      ]);
      expect(bed.fs.files.has(parked(0, "one.png"))).toBe(false);
      expect(bed.fs.files.has(parked(1, "two.png"))).toBe(false);
      expect(await entries.readPendingEntries()).toEqual([]);
      expect(await bed.outcomesOf("/database/upload")).toEqual([200]);
      expect(syncedNotices()).toEqual([]);
    },
  );
});

describe("a switch to another account while a recording is being sent", () => {
  const OTHER = SEED_EMAILS.enterpriseMember;
  const photoBytes = (i: number) => new Uint8Array([i, i, i]);
  const parkedPath = (id: string, i: number, name: string) =>
    `${folderOf(id)}/attachments/p${i}_${name}`;

  /** Queues a recording of the signed-in user whose audio and transcript files exist. */
  async function queuedOnDisk(
    id: string,
    audio: Uint8Array,
    transcript: Record<string, unknown>,
    fields: Pick<PendingSyncEntry, "kind" | "attachments"> &
      Partial<PendingSyncEntry>,
  ): Promise<void> {
    const folder = folderOf(id);
    bed.fs.dirs.add(folder);
    bed.fs.files.set(`${folder}/recording.wav`, audio);
    bed.fs.files.set(
      `${folder}/transcript.json`,
      new TextEncoder().encode(JSON.stringify(transcript)),
    );
    await entries.queuePendingRecording({
      id,
      userId: "1",
      title: `Queued ${id}`,
      tags: [],
      audioPath: `${folder}/recording.wav`,
      audioFileName: "recording.wav",
      transcriptPath: `${folder}/transcript.json`,
      durationSeconds: 2,
      language: "english",
      recordingType: "live",
      createdAt: new Date(0).toISOString(),
      ...fields,
    });
  }

  /** A cloud recording of the signed-in user with two photos, queued as a save leaves it. */
  async function queuedWithPhotos(): Promise<{
    id: string;
    audio: Uint8Array;
    send: () => Promise<unknown>;
  }> {
    const id = "queued-1";
    const audio = new Uint8Array(4000).map((_, i) => (i * 13) % 256);
    bed.fs.dirs.add(`${folderOf(id)}/attachments`);
    const attachments = ["one.png", "two.png"].map((fileName, i) => {
      bed.fs.files.set(parkedPath(id, i, fileName), photoBytes(i));
      return {
        path: parkedPath(id, i, fileName),
        fileName,
        contentType: "image/png",
        timestampSec: i,
      };
    });
    await queuedOnDisk(
      id,
      audio,
      { segments: [[0, 1, "A", "Ship it."]], summary: null },
      { kind: "upload-cloud", cloudProvider: "s3", attachments },
    );
    return { id, audio, send: () => run.syncPendingRecordings() };
  }

  async function savedWithPhotos(): Promise<{
    id: string;
    audio: Uint8Array;
    send: () => Promise<unknown>;
  }> {
    const { controller, saver, id } = reviewing(8000);
    withPhotos("one.png", "two.png");
    const audio = new Uint8Array(await wavBytes(controller));
    return {
      id: id!,
      audio,
      send: async () => {
        saver.saveInBackground("Saved", [], "s3");
        await saver.flushPendingSaves();
        // A deferred save starts a run (for the account signed in now).
        await run.syncPendingRecordings();
      },
    };
  }

  const WAYS = [
    { way: "the queue's run", prepare: queuedWithPhotos },
    { way: "the save", prepare: savedWithPhotos },
  ];
  const SWITCHES = [
    {
      when: "before the recording goes out (its audio read, or its destination looked up)",
      hold: (way: string, id: string) =>
        way === "the save"
          ? bed.holdAnswer("/enterprise/recording/policy")
          : bed.hold("fs|read_file", `${id}/recording.wav`),
      delivered: false,
      photosLeft: ["one.png", "two.png"],
    },
    {
      when: "while the recording's upload moves",
      hold: () => bed.hold("http|fetch_send", "/database/cloud/upload"),
      delivered: true,
      photosLeft: ["one.png", "two.png"],
    },
    {
      when: "between its two photos",
      hold: () => bed.hold("http|fetch_send", "/attachments"),
      delivered: true,
      photosLeft: ["two.png"],
    },
  ];

  it.each(SWITCHES.flatMap((at) => WAYS.map((way) => ({ ...at, ...way }))))(
    "$way, switched $when: nothing goes with the other token, nothing is dropped, the rest goes when its user is back",
    async ({ way, prepare, hold, delivered, photosLeft }) => {
      const { id, audio, send } = await prepare();
      const me = Number(auth.useAuthStore.getState().user!.id);
      const held = await hold(way, id);
      const sending = send();
      await held.reached;
      await bed.signIn(OTHER);
      const other = Number(auth.useAuthStore.getState().user!.id);
      held.release();
      await sending;
      // The other account's own runs leave it alone too.
      await run.syncPendingRecordings({ retryRefused: true });

      const sentWith = async (user: number) =>
        (await bed.control.requests()).filter((r) => r.bearerUser === user);
      expect(await sentWith(other)).toEqual([]);
      const [entry, ...rest] = await entries.readPendingEntries();
      expect(rest).toEqual([]);
      expect(entry).toMatchObject({
        id,
        userId: "1",
        kind: "upload-cloud",
        cloudProvider: "s3",
        lastError: null,
      });
      expect(entry!.refusedAt).toBeUndefined();
      expect(entry!.deliveredId).toBe(delivered ? id : undefined);
      expect(entry!.attachments.map((a) => a.fileName)).toEqual(photosLeft);
      for (const photo of entry!.attachments)
        expect(bed.fs.files.has(photo.path)).toBe(true);
      expect(bed.fs.files.has(`${folderOf(id)}/recording.wav`)).toBe(
        !delivered,
      );
      expect(alerts.useAlertStore.getState().queue).toEqual([]);
      expect(reported).toEqual([]);
      expect(recording.useRecordingStore.getState().saveFailure).toBeNull();

      await bed.signIn(SEED_EMAILS.individual);
      await run.syncPendingRecordings();
      expect(await entries.readPendingEntries()).toEqual([]);
      expect(await bed.outcomesOf("/database/cloud/upload")).toEqual([200]);
      const [stored, ...others] = await bed.control.recordings();
      expect(others).toEqual([]);
      expect(stored!.record.id).toBe(id);
      expect(stored!.audio!.sha256).toBe(sha(audio));
      expect(stored!.attachments.map((a) => [a.fileName, a.sha256])).toEqual([
        ["one.png", sha(photoBytes(0))],
        ["two.png", sha(photoBytes(1))],
      ]);
      expect(
        [...bed.fs.files.keys()].filter((path) => path.includes(id)),
      ).toEqual([]);
      const owners = new Set(
        (await bed.control.requests())
          .filter((r) => r.hadBearer)
          .map((r) => r.bearerUser),
      );
      expect([...owners]).toEqual([me]);
    },
  );

  it.each([
    {
      when: "while its transcript is read, before the registration goes out",
      refusal: false,
      hold: () => bed.hold("fs|read_text_file", "reg-1/transcript.json"),
    },
    {
      when: "while the registration's refusal is answered",
      refusal: true,
      hold: () => bed.holdAnswer("/database/upload"),
    },
  ])(
    "a queued registration, switched $when: no verdict, no call after the switch; it waits for its user",
    async ({ refusal, hold }) => {
      await queuedOnDisk(
        "reg-1",
        new Uint8Array(100),
        { segments: [], summary: "x" },
        { kind: "register-local", attachments: [] },
      );
      if (refusal)
        await bed.control.addFaultRule({
          path: "/database/upload",
          status: 400,
          message: "Bad request",
          times: 1,
        });
      const held = await hold();
      const sending = run.syncPendingRecordings();
      await held.reached;
      await bed.signIn(OTHER);
      const other = Number(auth.useAuthStore.getState().user!.id);
      held.release();
      await sending;
      expect(
        (await bed.control.requests()).filter((r) => r.bearerUser === other),
      ).toEqual([]);
      expect(await bed.outcomesOf("/database/upload")).toEqual(
        refusal ? [400] : [],
      );
      expect(await entries.readPendingEntries()).toMatchObject([
        { id: "reg-1", attempts: 0, lastError: null },
      ]);
      expect(reported).toEqual([]);

      await bed.signIn(SEED_EMAILS.individual);
      await run.syncPendingRecordings();
      expect(await bed.outcomesOf("/database/upload")).toEqual(
        refusal ? [400, 200] : [200],
      );
      expect(await entries.readPendingEntries()).toEqual([]);
    },
  );
});
