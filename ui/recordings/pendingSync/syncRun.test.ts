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
} from "../testing/savingTestBed";
import type { FaultRuleInput } from "../../../tests/service/client";
import {
  CLOUD_UPLOAD_ANSWERS,
  PHOTO_UPLOAD_ANSWERS,
  REGISTRATION_ANSWERS,
} from "../testing/serviceAnswers";
import type { PendingSyncEntry } from "./pendingEntries";

let bed: SavingTestBed;
let entries: typeof import("./pendingEntries");
let run: typeof import("./syncRun");
let view: typeof import("./pendingSyncStore");
let auth: typeof import("../../session/auth/authStore");
let alerts: typeof import("../../common/alerts/alertStore");
let failures: typeof import("./saveFailureReport");
let rows: typeof import("./pendingRows");
let reported: { recordingName: string; message: string }[] = [];

const USER = "1";
const root = `/home/tester/Downloads/TavroNotes/${USER}`;
const bytes = (n: number) => new Uint8Array(n).map((_, i) => (i * 31) % 256);

beforeAll(async () => {
  bed = await startSavingTestBed();
  entries = await import("./pendingEntries");
  run = await import("./syncRun");
  view = await import("./pendingSyncStore");
  auth = await import("../../session/auth/authStore");
  alerts = await import("../../common/alerts/alertStore");
  failures = await import("./saveFailureReport");
  rows = await import("./pendingRows");
  failures.setSaveFailureReporter((f) => reported.push(f));
}, 60000);
afterAll(async () => {
  vi.restoreAllMocks();
  await bed.close();
});
beforeEach(async () => {
  await bed.reset();
  reported = [];
  alerts.useAlertStore.setState({ queue: [] });
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  await bed.signIn(SEED_EMAILS.individual);
});

/** Queues a recording whose files exist, as a save would have left it. */
async function queued(
  id: string,
  kind: PendingSyncEntry["kind"],
  fields: Partial<PendingSyncEntry> = {},
  audio: Uint8Array | null = bytes(1000),
): Promise<void> {
  const folder = `${root}/${id}`;
  bed.fs.dirs.add(folder);
  if (audio) bed.fs.files.set(`${folder}/recording.wav`, audio);
  bed.fs.files.set(
    `${folder}/transcript.json`,
    new TextEncoder().encode(
      JSON.stringify({
        segments: [[0, 1, "A", "We will ship."]],
        summary: "done",
        action_items: null,
      }),
    ),
  );
  await entries.queuePendingRecording({
    id,
    userId: USER,
    kind,
    title: `Title ${id}`,
    tags: ["t"],
    audioPath: `${folder}/recording.wav`,
    audioFileName: "recording.wav",
    transcriptPath: `${folder}/transcript.json`,
    durationSeconds: 61.6,
    language: "english",
    recordingType: "live",
    createdAt: new Date().toISOString(),
    ...(kind === "upload-cloud" ? { cloudProvider: "s3" } : {}),
    attachments: [],
    ...fields,
  });
}

async function storedIds(): Promise<string[]> {
  return (await entries.readPendingEntries()).map((e) => e.id);
}

async function entry(id: string): Promise<PendingSyncEntry | undefined> {
  return (await entries.readPendingEntries()).find((e) => e.id === id);
}

async function serviceIds(): Promise<string[]> {
  // In the order the service received them.
  return (await bed.control.recordings()).map((r) => r.record.id);
}

function notifications(): string[] {
  return bed.shell
    .callsTo("plugin:notification|notify")
    .map((c) => (c.args as { options: { title: string } }).options.title);
}

/** Queues "a" of `kind` before the registration "b", and runs the queue with `path` answering once. */
async function runAnsweredOnce(
  kind: PendingSyncEntry["kind"],
  path: string,
  answer: Omit<FaultRuleInput, "path" | "times">,
): Promise<void> {
  await queued("a", kind);
  await queued("b", "register-local");
  await bed.control.addFaultRule({ path, ...answer, times: 1 });
  await run.syncPendingRecordings();
}

describe("the pending-sync queue", () => {
  it("stores newest first, syncs oldest first, and notifies once for the run", async () => {
    await queued("a", "register-local");
    await queued("b", "upload-cloud");
    await queued("c", "register-local");
    expect(await storedIds()).toEqual(["c", "b", "a"]);
    await run.syncPendingRecordings();
    expect(await serviceIds()).toEqual(["a", "b", "c"]);
    expect(await storedIds()).toEqual([]);
    expect(notifications()).toEqual(["3 recordings synced"]);
    // The cloud entry's device copy was temporary; the local ones stay.
    expect(bed.fs.files.has(`${root}/b/recording.wav`)).toBe(false);
    expect(bed.fs.files.has(`${root}/a/recording.wav`)).toBe(true);
    const [cloud] = await bed.control
      .recordings()
      .then((all) => all.filter((r) => r.record.id === "b"));
    expect(cloud!.audio!.size).toBe(1000);
  });

  it("requeuing an id replaces it at the front with no attempts", async () => {
    await queued("a", "register-local");
    await queued("b", "register-local");
    await entries.patchPendingEntry("a", { attempts: 4, lastError: "x" });
    await queued("a", "register-local");
    const stored = await entries.readPendingEntries();
    expect(stored.map((e) => [e.id, e.attempts, e.lastError])).toEqual([
      ["a", 0, null],
      ["b", 0, null],
    ]);
  });

  it("stops at the first entry the service cannot be reached for", async () => {
    await queued("a", "register-local");
    await queued("b", "register-local");
    await queued("c", "upload-cloud");
    await bed.control.goUnreachable(1500);
    await run.syncPendingRecordings();
    expect(
      (await entries.readPendingEntries()).map((e) => [e.id, e.attempts]),
    ).toEqual([
      ["c", 0],
      ["b", 0],
      ["a", 1],
    ]);
    await bed.control.waitUntilUp();
    await run.syncPendingRecordings();
    expect(await storedIds()).toEqual([]);
    expect(notifications()).toEqual(["3 recordings synced"]);
  });

  it("a refused upload stays pending, is skipped by the timer's runs and retried on reconnect or sign-in, with one idempotency key", async () => {
    await queued("a", "upload-cloud");
    await queued("b", "register-local");
    await bed.control.addFaultRule({
      path: "/database/cloud/upload",
      status: 400,
      details: "Quota policy says no.",
      times: 1,
    });
    await run.syncPendingRecordings();
    const refused = await entry("a");
    expect(refused).toMatchObject({
      attempts: 1,
      lastError: "Quota policy says no.",
      refusalAlerted: true,
    });
    expect(refused!.refusedAt).toBeTruthy();
    expect(await storedIds()).toEqual(["a"]); // the entry behind it went on
    expect(
      alerts.useAlertStore.getState().queue.map((a) => [a.title, a.message]),
    ).toEqual([["Saved on this device", "Quota policy says no."]]);

    await run.syncPendingRecordings({ retryRefused: false });
    expect(await storedIds()).toEqual(["a"]);
    await run.syncPendingRecordings({ retryRefused: true });
    expect(await storedIds()).toEqual([]);
    const keys = bed.shellRequests
      .filter((r) => r.url.endsWith("/database/cloud/upload"))
      .map(
        (r) =>
          /name="idempotency_key"\r\n\r\n([^\r]+)/.exec(
            new TextDecoder().decode(r.body!),
          )![1],
      );
    expect(keys).toHaveLength(2);
    expect(keys[0]).toBe(keys[1]);
    expect(keys[0]).toBe(refused!.idempotencyKey);
  });

  it("a refusal answered with a non-JSON page does not block the entries behind it", async () => {
    await queued("a", "upload-cloud");
    await queued("b", "register-local");
    await bed.control.addFaultRule({
      path: "/database/cloud/upload",
      status: 413,
      text: "<html>Request Entity Too Large</html>",
    });
    await run.syncPendingRecordings();
    expect(await storedIds()).toEqual(["a"]);
    expect((await entry("a"))!.lastError).toBe("Request failed (HTTP 413)");
    expect(await serviceIds()).toEqual(["b"]);
  });

  it("an upload whose audio is gone is dropped and reported; a read failure is retried later", async () => {
    await queued("gone", "upload-cloud", {}, null);
    await run.syncPendingRecordings();
    expect(await storedIds()).toEqual([]);
    expect(reported).toEqual([
      {
        recordingName: "Title gone",
        message: "The recording's audio file is no longer on this computer.",
      },
    ]);

    await queued("flaky", "upload-cloud");
    bed.fs.failing.push({
      op: "fs|read_file",
      pathPart: "flaky",
      error: "Input/output error",
    });
    await run.syncPendingRecordings();
    expect((await entry("flaky"))!.attempts).toBe(1);
    bed.fs.failing.length = 0;
    await run.syncPendingRecordings();
    expect(await storedIds()).toEqual([]);
  });

  it("a registration the service refuses is dropped, its files stay, and Home shows why", async () => {
    await queued("a", "register-local");
    await queued("b", "register-local");
    await bed.control.addFaultRule({
      path: "/database/upload",
      status: 400,
      details: "Recording metadata is invalid.",
      times: 1,
    });
    await run.syncPendingRecordings();
    expect(await storedIds()).toEqual([]);
    expect(reported).toEqual([
      { recordingName: "Title a", message: "Recording metadata is invalid." },
    ]);
    expect(bed.fs.files.has(`${root}/a/recording.wav`)).toBe(true);
    expect(bed.fs.files.has(`${root}/a/transcript.json`)).toBe(true);
    expect(await serviceIds()).toEqual(["b"]);
  });

  it.each([
    ["an upload", 502, "upload-cloud", "/database/cloud/upload", null],
    ["an upload", 504, "upload-cloud", "/database/cloud/upload", null],
    [
      "a registration",
      502,
      "register-local",
      "/database/upload",
      "Request failed with status code 502",
    ],
    [
      "a registration",
      504,
      "register-local",
      "/database/upload",
      "Request failed with status code 504",
    ],
  ] as const)(
    "%s answered by a gateway's %i page is kept like an unreachable service and sent by the next timed run",
    async (_what, status, kind, path, lastError) => {
      await queued("a", kind);
      await queued("b", "register-local");
      await bed.control.addFaultRule({
        path,
        status,
        text: "<html><body>Bad Gateway</body></html>",
        times: 1,
      });
      await run.syncPendingRecordings();
      const kept = await entry("a");
      expect(kept).toMatchObject({ attempts: 1, lastError });
      expect(kept!.refusedAt).toBeUndefined();
      expect(await storedIds()).toEqual(["b", "a"]); // the run stopped there
      expect(alerts.useAlertStore.getState().queue).toEqual([]);
      expect(reported).toEqual([]);
      await run.syncPendingRecordings({ retryRefused: false });
      expect(await storedIds()).toEqual([]);
      expect(await serviceIds()).toEqual(["b", "a"]);
    },
  );

  it.each([
    ...REGISTRATION_ANSWERS.map((a) => ({
      ...a,
      kind: "register-local" as const,
      path: "/database/upload",
    })),
    ...CLOUD_UPLOAD_ANSWERS.map((a) => ({
      ...a,
      kind: "upload-cloud" as const,
      path: "/database/cloud/upload",
    })),
  ])(
    "a queued $kind answered $name once",
    async ({ kind, path, answer, busy, text }) => {
      await runAnsweredOnce(kind, path, answer);
      expect(bed.fs.files.has(`${root}/a/recording.wav`)).toBe(true);
      const kept = await entry("a");
      if (busy) {
        // The service cannot take it now: kept with its words, not refused, nothing shown; the
        // run stops there and the next timed run sends the entry behind it first.
        expect(kept).toMatchObject({ attempts: 1, lastError: text });
        expect(kept!.refusedAt).toBeUndefined();
        expect(kept!.refusalAlerted).toBeUndefined();
        expect(await storedIds()).toEqual(["b", "a"]);
        expect(await serviceIds()).toEqual([]);
        expect(alerts.useAlertStore.getState().queue).toEqual([]);
        expect(reported).toEqual([]);
        await run.syncPendingRecordings({ retryRefused: false });
        expect(await storedIds()).toEqual([]);
        expect(await serviceIds()).toEqual(["b", "a"]);
        return;
      }
      expect(await serviceIds()).toEqual(["b"]);
      if (kind === "register-local") {
        // Refused: dropped with the service's words on Home; the entry behind it goes on.
        expect(await storedIds()).toEqual([]);
        expect(reported).toEqual([{ recordingName: "Title a", message: text }]);
        expect(alerts.useAlertStore.getState().queue).toEqual([]);
        return;
      }
      // A refused upload stays pending with its refusal, shown once, and waits for a reconnect
      // or a sign-in.
      expect(kept).toMatchObject({
        attempts: 1,
        lastError: text,
        refusalAlerted: true,
      });
      expect(kept!.refusedAt).toBeTruthy();
      expect(
        alerts.useAlertStore.getState().queue.map((a) => [a.title, a.message]),
      ).toEqual([["Saved on this device", text]]);
      expect(reported).toEqual([]);
      await run.syncPendingRecordings({ retryRefused: false });
      expect(await storedIds()).toEqual(["a"]);
    },
  );

  /** The outcome of every registration call so far, in order. */
  const registrationOutcomes = async () =>
    (await bed.control.requests())
      .filter((r) => r.path === "/api/database/upload")
      .map((r) => r.outcome);

  it("registrations the service fails every time hold back only themselves and take turns", async () => {
    await queued("broken", "register-local");
    await queued("broken2", "register-local");
    await queued("b", "register-local");
    await queued("c", "register-local");
    for (const id of ["broken", "broken2"])
      await bed.control.addFaultRule({
        path: "/database/upload",
        bodyIncludes: `"id":"${id}"`,
        status: 500,
      });
    const attemptsOfBroken = async () =>
      [await entry("broken"), await entry("broken2")].map((e) => e!.attempts);
    await run.syncPendingRecordings();
    await run.syncPendingRecordings();
    expect(await registrationOutcomes()).toEqual([500, 500]);
    expect(await attemptsOfBroken()).toEqual([1, 1]);
    // The healthy entries go first, then one failing entry in its turn.
    await run.syncPendingRecordings();
    expect(await registrationOutcomes()).toEqual([500, 500, 200, 200, 500]);
    expect(await serviceIds()).toEqual(["b", "c"]);
    expect(notifications()).toEqual(["2 recordings synced"]);
    // The two failing entries take turns: neither starves the other.
    const turns: number[][] = [];
    for (let i = 0; i < 3; i++) {
      turns.push(await attemptsOfBroken());
      await run.syncPendingRecordings();
    }
    turns.push(await attemptsOfBroken());
    expect(turns).toEqual([
      [2, 1],
      [2, 2],
      [3, 2],
      [3, 3],
    ]);
    expect(await entry("broken")).toMatchObject({
      lastError: "Internal server error",
    });
    expect(await storedIds()).toEqual(["broken2", "broken"]);
    expect(reported).toEqual([]);
    // A recording queued later goes before both.
    await queued("d", "register-local");
    await run.syncPendingRecordings();
    expect(await serviceIds()).toEqual(["b", "c", "d"]);
    expect(await attemptsOfBroken()).toEqual([4, 3]);
  });

  it("with every registration answered 503, each run makes one call and the entries take turns", async () => {
    await queued("a", "register-local");
    await queued("b", "register-local");
    await queued("c", "register-local");
    const rule = await bed.control.addFaultRule({
      path: "/database/upload",
      status: 503,
      message: "Down for maintenance",
    });
    for (const calls of [1, 2, 3]) {
      await run.syncPendingRecordings();
      expect(await registrationOutcomes()).toHaveLength(calls);
    }
    const stored = await entries.readPendingEntries();
    // Each was tried once, and the list shows them in the order they were saved.
    expect(stored.map((e) => [e.id, e.attempts, e.lastError])).toEqual([
      ["c", 1, "Down for maintenance"],
      ["b", 1, "Down for maintenance"],
      ["a", 1, "Down for maintenance"],
    ]);
    expect(
      view.usePendingSyncStore.getState().entries.map((e) => e.id),
    ).toEqual(["c", "b", "a"]);
    await bed.control.removeFaultRule(rule);
    await run.syncPendingRecordings();
    expect(await serviceIds()).toEqual(["a", "b", "c"]);
    expect(await storedIds()).toEqual([]);
  });

  it.each([
    ["answered 503", { status: 503, message: "Down for maintenance" }],
    ["not answered", { drop: true }],
  ] as const)(
    "a refused registration whose look-up is %s waits as busy instead of being dropped",
    async (_name, lookup) => {
      await queued("a", "register-local");
      await queued("b", "register-local");
      await bed.control.addFaultRule({
        path: "/database/upload",
        status: 409,
        details: "The recording conflicts with another.",
        times: 1,
      });
      await bed.control.addFaultRule({
        method: "GET",
        path: "/database/recording/:id",
        ...lookup,
        times: 1,
      });
      await run.syncPendingRecordings();
      expect((await entry("a"))!.attempts).toBe(1);
      expect(reported).toEqual([]);
      expect(await storedIds()).toEqual(["b", "a"]);
      await run.syncPendingRecordings();
      expect(await storedIds()).toEqual([]);
      expect(await serviceIds()).toEqual(["b", "a"]);
    },
  );

  it("a synced upload's entry is removed before its device copy, so a stop in between claims no lost audio", async () => {
    await queued("a", "upload-cloud");
    bed.shell.failing.set("store|set", "Input/output error");
    try {
      await expect(run.syncPendingRecordings()).rejects.toThrow();
    } finally {
      bed.shell.failing.delete("store|set");
    }
    expect(bed.fs.files.has(`${root}/a/recording.wav`)).toBe(true);
    await run.syncPendingRecordings();
    expect(reported).toEqual([]);
    expect(await storedIds()).toEqual([]);
    expect(bed.fs.files.has(`${root}/a/recording.wav`)).toBe(false);
  });

  it("a registration the service already has counts as synced", async () => {
    await queued("a", "register-local");
    await run.syncPendingRecordings();
    await queued("a", "register-local");
    await run.syncPendingRecordings();
    expect(await storedIds()).toEqual([]);
    expect(notifications()).toEqual(["Recording synced", "Recording synced"]);
  });

  it("works only on the signed-in user's entries and shows only those", async () => {
    await queued("mine", "register-local");
    await queued("theirs", "register-local", { userId: "2" });
    view.refreshPendingView(await entries.readPendingEntries());
    expect(
      view.usePendingSyncStore.getState().entries.map((e) => e.id),
    ).toEqual(["mine"]);
    await run.syncPendingRecordings();
    expect(await storedIds()).toEqual(["theirs"]);
    auth.useAuthStore.setState({ token: null, user: null });
    view.refreshPendingView(await entries.readPendingEntries());
    expect(view.usePendingSyncStore.getState().entries).toEqual([]);
  });

  it("runs once at a time: a second call joins the running one", async () => {
    await queued("a", "register-local");
    const first = run.syncPendingRecordings();
    const second = run.syncPendingRecordings({ retryRefused: true });
    expect(second).toBe(first);
    await first;
    expect(await serviceIds()).toEqual(["a"]);
  });
});

const RECORDING_CALL = {
  "register-local": "/database/upload",
  "upload-cloud": "/database/cloud/upload",
} as const;
const PHOTO_CALL = "/database/recording/a/attachments";

describe("a queued upload answered 401", () => {
  it("ends the session after one call; the entry waits, unrefused, and goes after the next sign-in", async () => {
    await queued("a", "upload-cloud");
    await queued("b", "register-local");
    const rule = await bed.control.addFaultRule({
      path: "/database/cloud/upload",
      status: 401,
    });
    await run.syncPendingRecordings();
    await bed.signedOut();
    // What the timer, a reconnect and a hydration would start meanwhile sends nothing.
    await run.syncPendingRecordings();
    await run.syncPendingRecordings({ retryRefused: true });
    expect(await bed.outcomesOf(RECORDING_CALL["upload-cloud"])).toEqual([401]);
    expect(await serviceIds()).toEqual([]);
    const kept = await entry("a");
    expect(kept).toMatchObject({ attempts: 1, lastError: null });
    expect(kept!.refusedAt).toBeUndefined();
    expect(bed.fs.files.has(`${root}/a/recording.wav`)).toBe(true);
    expect(alerts.useAlertStore.getState().queue).toEqual([]);
    expect(reported).toEqual([]);

    await bed.control.removeFaultRule(rule);
    await bed.signIn(SEED_EMAILS.individual);
    await run.syncPendingRecordings({ retryRefused: true });
    expect(await serviceIds()).toEqual(["a", "b"]);
    expect(await storedIds()).toEqual([]);
    expect(bed.fs.files.has(`${root}/a/recording.wav`)).toBe(false);
  });
});

describe("photos parked with a queued recording", () => {
  const photoPath = (n: number) => `${root}/a/attachments/p${n}_photo${n}.png`;
  const photoBytes = (n: number) => new Uint8Array([n, n, n]);
  const sha = (bytes: Uint8Array) =>
    createHash("sha256").update(bytes).digest("hex");
  const parked = [1, 2].map((n) => ({
    path: photoPath(n),
    fileName: `photo${n}.png`,
    contentType: "image/png",
    timestampSec: n,
  }));
  const photosOnService = async () =>
    (
      (await bed.control.recordings()).find((r) => r.record.id === "a")
        ?.attachments ?? []
    ).map((a) => [a.fileName, a.sha256]);
  const sent = (...ns: number[]) =>
    ns.map((n) => [`photo${n}.png`, sha(photoBytes(n))]);

  async function queuedWithPhotos(kind: PendingSyncEntry["kind"]) {
    bed.fs.dirs.add(`${root}/a/attachments`);
    for (const n of [1, 2]) bed.fs.files.set(photoPath(n), photoBytes(n));
    await queued("a", kind, { attachments: parked });
  }

  it.each(
    PHOTO_UPLOAD_ANSWERS.flatMap((answer) =>
      (["register-local", "upload-cloud"] as const).map((kind) => ({
        ...answer,
        kind,
      })),
    ),
  )(
    "the first photo of a queued $kind answered $name",
    async ({ kind, answer, waits, signsOut }) => {
      await queuedWithPhotos(kind);
      // Where the photos wait, a recording queued after this one waits with them.
      if (waits) await queued("c", kind);
      await bed.control.addFaultRule({
        path: "/database/recording/:id/attachments",
        ...answer,
        times: 1,
      });
      await run.syncPendingRecordings();
      // The recording is on the service: counted, listed by the service only (the one behind it
      // is listed here until a sign-out empties the list).
      expect(await bed.outcomesOf(RECORDING_CALL[kind])).toEqual([200]);
      expect(notifications()).toEqual(["Recording synced"]);
      expect(
        view.usePendingSyncStore.getState().entries.map((e) => e.id),
      ).toEqual(waits && !signsOut ? ["c"] : []);
      expect(reported).toEqual([]);

      if (!waits) {
        // Refused: logged and never sent again, its file stays; the next photo goes on.
        expect(await photosOnService()).toEqual(sent(2));
        expect(bed.fs.files.has(photoPath(1))).toBe(true);
        expect(bed.fs.files.has(photoPath(2))).toBe(false);
        expect(await storedIds()).toEqual([]);
        await run.syncPendingRecordings({ retryRefused: true });
        expect(await bed.outcomesOf(PHOTO_CALL)).toEqual([answer.status, 200]);
        return;
      }
      // Only the one call: the photo behind it waits too, and both stay parked with the entry.
      // The run ends there, so the recording queued after it is not sent either.
      expect((await bed.outcomesOf(PHOTO_CALL)).length).toBe(1);
      expect(await serviceIds()).toEqual(["a"]);
      expect(await photosOnService()).toEqual([]);
      expect(await entry("a")).toMatchObject({
        deliveredId: "a",
        attachments: parked,
      });
      expect(bed.fs.files.has(photoPath(1))).toBe(true);
      expect(bed.fs.files.has(photoPath(2))).toBe(true);
      if (!signsOut) {
        // What keeps the timer's runs going.
        expect(view.usePendingSyncStore.getState().photosWaiting).toBe(1);
      } else {
        await bed.signedOut();
        await run.syncPendingRecordings();
        expect((await bed.outcomesOf(PHOTO_CALL)).length).toBe(1);
        expect(await storedIds()).toEqual(["c", "a"]);
        await bed.signIn(SEED_EMAILS.individual);
      }

      await run.syncPendingRecordings();
      expect(await photosOnService()).toEqual(sent(1, 2));
      expect(bed.fs.files.has(photoPath(1))).toBe(false);
      expect(bed.fs.files.has(photoPath(2))).toBe(false);
      expect(await storedIds()).toEqual([]);
      // The recording behind it goes now, and the delivered one is not sent again.
      expect(await serviceIds()).toEqual(["a", "c"]);
      expect(await bed.outcomesOf(RECORDING_CALL[kind])).toEqual([200, 200]);
      expect(notifications()).toEqual(["Recording synced", "Recording synced"]);
    },
  );

  it("a refused upload retried on reconnect loses its refusal once delivered: the timer's next run sends its waiting photos", async () => {
    await queuedWithPhotos("upload-cloud");
    await entries.markPendingRefused("a", "Your plan does not allow this.", {
      alerted: true,
      countAttempt: true,
    });
    expect(await entry("a")).toMatchObject({
      refusedAt: expect.any(String),
      refusalAlerted: true,
    });
    await bed.control.addFaultRule({
      path: "/database/recording/:id/attachments",
      status: 503,
      message: "Down for maintenance",
      times: 1,
    });
    await run.syncPendingRecordings({ retryRefused: true });
    expect(await bed.outcomesOf(PHOTO_CALL)).toEqual([503]);
    expect(await entry("a")).toMatchObject({
      deliveredId: "a",
      attachments: parked,
    });

    await run.syncPendingRecordings({ retryRefused: false });
    expect(await photosOnService()).toEqual(sent(1, 2));
    expect(await storedIds()).toEqual([]);
    expect(await bed.outcomesOf(RECORDING_CALL["upload-cloud"])).toEqual([200]);
  });

  it("a parked photo whose file is gone is skipped and the others are sent", async () => {
    await queuedWithPhotos("register-local");
    bed.fs.files.delete(photoPath(1));
    await run.syncPendingRecordings();
    expect(await photosOnService()).toEqual(sent(2));
    expect(await storedIds()).toEqual([]);
  });

  it("photos waiting for one user stay through an account switch and go when that user is back", async () => {
    await queuedWithPhotos("register-local");
    const rule = await bed.control.addFaultRule({
      path: "/database/recording/:id/attachments",
      status: 503,
    });
    await run.syncPendingRecordings();
    await bed.control.removeFaultRule(rule);
    await bed.signIn(SEED_EMAILS.enterpriseMember);
    view.refreshPendingView(await entries.readPendingEntries());
    expect(view.usePendingSyncStore.getState().photosWaiting).toBe(0);
    await run.syncPendingRecordings();
    expect(await photosOnService()).toEqual([]);
    expect(await storedIds()).toEqual(["a"]);
    await bed.signIn(SEED_EMAILS.individual);
    await run.syncPendingRecordings();
    expect(await photosOnService()).toEqual(sent(1, 2));
    expect(await storedIds()).toEqual([]);
  });
});

describe("queued entries naming files outside the recordings folder", () => {
  const OUTSIDE = "/home/tester/Documents/notes.txt";
  const outsideBytes = new TextEncoder().encode("private notes");
  const photo = (path: string) => ({
    path,
    fileName: "notes.txt",
    contentType: "text/plain",
    timestampSec: 3,
  });

  beforeEach(() => {
    bed.fs.dirs.add("/home/tester/Documents");
    bed.fs.files.set(OUTSIDE, outsideBytes);
  });

  /** Every file operation made on `target` or anywhere outside the user's folder. */
  const outsideCalls = (target: string) =>
    bed.fs.calls.filter(
      (c) =>
        c.path === target || (c.path !== "" && !c.path.startsWith(`${root}/`)),
    );
  const warnedAbout = (id: string) =>
    vi
      .mocked(console.warn)
      .mock.calls.filter(
        (args) =>
          String(args[0]).includes(id) &&
          String(args[0]).includes("outside the recordings folder"),
      );

  it.each<[string, PendingSyncEntry["kind"], Partial<PendingSyncEntry>]>([
    ["out-audio", "upload-cloud", { audioPath: OUTSIDE }],
    ["out-photo", "register-local", { attachments: [photo(OUTSIDE)] }],
    ["out-photo-cloud", "upload-cloud", { attachments: [photo(OUTSIDE)] }],
    ["out-transcript", "upload-cloud", { transcriptPath: OUTSIDE }],
    [
      "out-dotdot",
      "upload-cloud",
      { audioPath: `${root}/out-dotdot/../../../../Documents/notes.txt` },
    ],
    [
      "out-other-user",
      "upload-cloud",
      { audioPath: "/home/tester/Downloads/TavroNotes/2/r9/recording.wav" },
    ],
  ])(
    "%s is kept as stored, unsent and logged once, and the entry beside it is sent",
    async (id, kind, fields) => {
      const target = fields.audioPath ?? OUTSIDE;
      bed.fs.files.set(target, outsideBytes);
      await queued(id, kind, fields);
      await queued("fine", "register-local");
      const planted = await entry(id);
      await run.syncPendingRecordings({ retryRefused: true });
      await run.syncPendingRecordings({ retryRefused: true });

      expect(await serviceIds()).toEqual(["fine"]);
      expect(
        bed.shellRequests.filter((r) => r.url.includes("/attachments")),
      ).toEqual([]);
      expect(await storedIds()).toEqual([id]);
      expect(await entry(id)).toEqual(planted);
      expect(outsideCalls(target)).toEqual([]);
      expect(bed.fs.files.get(target)).toEqual(outsideBytes);
      expect(bed.fs.files.has(`${root}/${id}/recording.wav`)).toBe(true);
      expect(warnedAbout(id)).toHaveLength(1);
      expect(reported).toEqual([]);
    },
  );

  it("discarding such an entry deletes its files in the folder and nothing outside", async () => {
    await queued("planted", "register-local", {
      attachments: [photo(OUTSIDE)],
    });
    view.refreshPendingView(await entries.readPendingEntries());
    await rows.discardPendingRecording("planted");
    expect(await storedIds()).toEqual([]);
    expect(bed.fs.files.has(`${root}/planted/recording.wav`)).toBe(false);
    expect(bed.fs.files.has(`${root}/planted/transcript.json`)).toBe(false);
    expect(bed.fs.files.get(OUTSIDE)).toEqual(outsideBytes);
    expect(outsideCalls(OUTSIDE)).toEqual([]);
  });
});
