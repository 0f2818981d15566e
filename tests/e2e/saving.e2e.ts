// Saving a finished recording in the real program against the stand-in service, through its
// faults. The recording is made of known samples and put under review through the automation-only
// hook (as a stopped capture leaves it); every case ends with the audio on disk or on the service,
// byte for byte what was recorded.
import { after, before, beforeEach, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { createHash } from "node:crypto";
import {
  existsSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { App } from "./harness";
import { PagesTestBed } from "./pagesSupport";
import { SEED_EMAILS } from "../service/state/seeds";
import { pcm16WavHeader } from "../service/core/wav";

const USER_ID = "1";
const WAV_HEADER_BYTES = 44;

/** The page hook's test pattern (same generator), as little-endian PCM16 bytes. */
function patternPcm(count: number, seed: number): Buffer {
  const out = Buffer.alloc(count * 2);
  let x = seed >>> 0;
  for (let i = 0; i < count; i++) {
    x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
    out.writeInt16LE((x >>> 16) - 32768, i * 2);
  }
  return out;
}

const sha = (bytes: Buffer) => createHash("sha256").update(bytes).digest("hex");

/** The desktop notifications the program sends, as seen on the session bus. */
class NotificationWatch {
  private seen = "";
  private readonly monitor: ChildProcess;
  constructor() {
    this.monitor = spawn("dbus-monitor", [
      "--session",
      "interface='org.freedesktop.Notifications',member='Notify'",
    ]);
    this.monitor.stdout?.on("data", (d: Buffer) => (this.seen += d.toString()));
  }
  count(title: string): number {
    return this.seen.split(`string "${title}"`).length - 1;
  }
  async waitFor(title: string, times = 1, timeoutMs = 20000): Promise<void> {
    const deadline = Date.now() + timeoutMs;
    while (this.count(title) < times) {
      if (Date.now() > deadline)
        throw new Error(`no notification "${title}" (x${times}) in time`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  stop(): void {
    this.monitor.kill("SIGTERM");
  }
}

interface PendingView {
  id: string;
  userId: string;
  kind: string;
  attempts: number;
  lastError: string | null;
  refusedAt?: string;
  audioPath: string;
}

describe("saving a finished recording in the real program", () => {
  const bed = new PagesTestBed();
  const notifications = new NotificationWatch();
  let home: string;
  let app: App;

  const startProgram = async (): Promise<App> => {
    const started = await App.start({
      home,
      env: {
        MESA_SHADER_CACHE_DISABLE: "true",
        MESA_GLSL_CACHE_DISABLE: "true",
      },
    });
    await started.waitFor("window.__tnSaving && window.__tnPages", 20000);
    return started;
  };
  const folderOf = (id: string) =>
    join(home, "Downloads", "TavroNotes", USER_ID, id);
  const pending = () =>
    app.run<PendingView[]>("return window.__tnSaving.pending()");
  const review = (
    count: number,
    seed: number,
    text = "We will send the notes today.",
  ) =>
    app.run<string>(
      "return window.__tnSaving.reviewPattern(arguments[0], arguments[1], [{ text: arguments[2], start: 0, end: 2 }])",
      count,
      seed,
      text,
    );
  const saveInBackground = (title: string, override: string | null = null) =>
    app.run(
      "window.__tnSaving.saveInBackground(arguments[0], arguments[1]); return null;",
      title,
      override,
    );
  const flush = () => app.run("return window.__tnSaving.flush()");
  const waitUntil = async (
    what: string,
    check: () => Promise<boolean>,
    timeoutMs = 20000,
  ) => {
    const deadline = Date.now() + timeoutMs;
    while (!(await check())) {
      if (Date.now() > deadline)
        throw new Error(`timed out waiting for ${what}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  };
  const waitUntilSignedOut = () =>
    waitUntil(
      "the sign-out",
      async () =>
        !(
          await app.run<{ signedIn: boolean }>(
            "return window.__tnPages.session()",
          )
        ).signedIn,
    );
  /** The WAV on disk holds exactly the recorded samples. */
  const assertWavOnDisk = (path: string, pcm: Buffer) => {
    const wav = readFileSync(path);
    assert.equal(wav.subarray(0, 4).toString(), "RIFF");
    assert.equal(wav.readUInt32LE(40), pcm.length);
    assert.ok(
      wav.subarray(WAV_HEADER_BYTES).equals(pcm),
      "the audio on disk is what was recorded",
    );
  };
  /** Each case starts signed in, whatever the case before it left. */
  const ensureSignedIn = async () => {
    const { signedIn } = await app.run<{ signedIn: boolean }>(
      "return window.__tnPages.session()",
    );
    if (signedIn) return;
    await bed.storeSessionAndReload(app, SEED_EMAILS.individual);
    await app.waitFor("window.__tnSaving", 20000);
  };
  beforeEach(async () => {
    await bed.service.clearFaults();
    await ensureSignedIn();
  });
  const serviceRecording = async (id: string) =>
    (await bed.service.recordings(SEED_EMAILS.individual)).find(
      (r) => r.record.id === id,
    );

  before(async () => {
    await bed.useStandIn();
    home = mkdtempSync(join(tmpdir(), "tn-e2e-saving-"));
    app = await startProgram();
    await bed.storeSessionAndReload(app, SEED_EMAILS.individual);
    await app.waitFor("window.__tnSaving", 20000);
  });

  after(async () => {
    notifications.stop();
    await bed.service.reset();
    await app?.stop();
    rmSync(home, {
      recursive: true,
      force: true,
      maxRetries: 10,
      retryDelay: 200,
    });
    await bed.close();
  });

  test("saved on this computer while online: registered, summarised, audio intact", async () => {
    const id = await review(32000, 11);
    await saveInBackground("Online save");
    await flush();
    await notifications.waitFor("Recording saved");
    assertWavOnDisk(join(folderOf(id), "recording.wav"), patternPcm(32000, 11));
    assert.equal((await serviceRecording(id))?.record.file_location, "local");
    assert.deepEqual(await pending(), []);
    await waitUntil("the summary in transcript.json", async () => {
      const file = JSON.parse(
        readFileSync(join(folderOf(id), "transcript.json"), "utf8"),
      );
      return (
        typeof file.summary === "string" &&
        file.summary.includes("We will send the notes today.")
      );
    });
  });

  test("saved while the service is unreachable: on this device, queued, synced when it is back", async () => {
    const id = await review(16000, 12);
    await bed.service.goUnreachable(4000);
    await saveInBackground("Offline save");
    await flush();
    await notifications.waitFor("Saved on this device");
    assertWavOnDisk(join(folderOf(id), "recording.wav"), patternPcm(16000, 12));
    const [entry] = await pending();
    assert.equal(entry?.id, id);
    assert.equal(entry?.kind, "register-local");
    await bed.service.waitUntilUp(20000);
    // The network's return, as the web view reports it.
    await app.run("window.dispatchEvent(new Event('online')); return null;");
    await notifications.waitFor("Recording synced");
    assert.ok(await serviceRecording(id));
    assert.deepEqual(await pending(), []);
  });

  test("a cloud upload the service refuses is kept on disk and noticed once", async () => {
    const id = await review(16000, 13);
    const rule = await bed.service.addFaultRule({
      path: "/database/cloud/upload",
      status: 400,
      details: "Uploads are paused for this account.",
    });
    await saveInBackground("Refused upload", "s3");
    await flush();
    await app.run("return window.__tnSaving.sync(false)");
    const entry = (await pending()).find((e) => e.id === id);
    assert.equal(entry?.kind, "upload-cloud");
    assert.equal(entry?.lastError, "Uploads are paused for this account.");
    assert.ok(entry?.refusedAt);
    const alerts = await app.run<{ title: string; message: string }[]>(
      "return window.__tnSaving.alerts()",
    );
    assert.deepEqual(
      alerts.filter((a) => a.title === "Saved on this device"),
      [
        {
          title: "Saved on this device",
          message: "Uploads are paused for this account.",
        },
      ],
    );
    assertWavOnDisk(join(folderOf(id), "recording.wav"), patternPcm(16000, 13));
    await bed.service.removeFaultRule(rule);
    await app.run("return window.__tnSaving.sync(true)");
    const stored = await serviceRecording(id);
    assert.equal(
      stored?.audio?.sha256,
      sha(
        Buffer.concat([
          pcm16WavHeader(patternPcm(16000, 13).length),
          patternPcm(16000, 13),
        ]),
      ),
    );
    assert.equal(
      existsSync(join(folderOf(id), "recording.wav")),
      false,
      "the device copy went once uploaded",
    );
  });

  test("a 401 during a background save keeps the audio on disk, queued for the user who recorded it", async () => {
    const id = await review(16000, 14);
    await bed.service.addFaultRule({
      path: "/database/upload",
      status: 401,
      times: 1,
    });
    await saveInBackground("Signed out save");
    await flush();
    await waitUntilSignedOut();
    assertWavOnDisk(join(folderOf(id), "recording.wav"), patternPcm(16000, 14));
    const entries = await pending();
    assert.deepEqual(
      entries.map((e) => [e.id, e.userId]),
      [[id, USER_ID]],
    );
    // The refused session sent nothing more while it was being signed out (the 401 fault answers
    // once, so a queue run in that time would have been accepted and emptied the queue).
    assert.equal(await serviceRecording(id), undefined);
    // Signing in again syncs it.
    await bed.storeSessionAndReload(app, SEED_EMAILS.individual);
    await app.waitFor("window.__tnSaving", 20000);
    await waitUntil(
      "the sync after sign-in",
      async () => (await pending()).length === 0,
    );
    assert.ok(await serviceRecording(id));
  });

  test("a cloud upload answered 401 ends the session after one call; the recording is uploaded after the next sign-in", async () => {
    await bed.service.clearRequests();
    const id = await review(16000, 19);
    const rule = await bed.service.addFaultRule({
      path: "/database/cloud/upload",
      status: 401,
    });
    await saveInBackground("Refused session upload", "s3");
    await flush();
    await waitUntilSignedOut();
    // A timed run meanwhile sends nothing more.
    await app.run("return window.__tnSaving.sync(false)");
    const uploads = async () =>
      (await bed.service.requests())
        .filter(
          (r) => r.method === "POST" && r.path === "/api/database/cloud/upload",
        )
        .map((r) => r.outcome);
    assert.deepEqual(await uploads(), [401]);
    const [entry] = await pending();
    assert.equal(entry?.id, id);
    assert.equal(entry?.refusedAt, undefined);
    assertWavOnDisk(join(folderOf(id), "recording.wav"), patternPcm(16000, 19));
    await bed.service.removeFaultRule(rule);
    await bed.storeSessionAndReload(app, SEED_EMAILS.individual);
    await app.waitFor("window.__tnSaving", 20000);
    await waitUntil(
      "the upload after sign-in",
      async () => (await pending()).length === 0,
    );
    assert.deepEqual(await uploads(), [401, 200]);
    assert.equal((await serviceRecording(id))?.audio?.size, 44 + 32000);
    assert.equal(
      existsSync(join(folderOf(id), "recording.wav")),
      false,
      "the device copy went once uploaded",
    );
  });

  test(
    "disk full: a clear error and the recording stays under review",
    {
      skip:
        process.getuid?.() !== 0 &&
        "mounting the small file system for Downloads needs root",
    },
    async () => {
      const downloads = join(home, "Downloads");
      execFileSync("mount", [
        "-t",
        "tmpfs",
        "-o",
        "size=64k",
        "tmpfs",
        downloads,
      ]);
      try {
        await review(160000, 15);
        await saveInBackground("Full disk");
        await flush();
        const state = await app.run<{ status: string; error: string | null }>(
          "return { status: window.__tnSaving.status(), error: window.__tnSaving.error() }",
        );
        assert.equal(state.status, "reviewing");
        assert.match(
          state.error ?? "",
          /Couldn't save the recording on this computer: .*No space left on device/,
        );
        await notifications.waitFor("Couldn't save recording");
      } finally {
        execFileSync("umount", [downloads]);
      }
      // Once there is room again, the same recording saves.
      await saveInBackground("Full disk");
      await flush();
      await notifications.waitFor("Recording saved", 2);
      await app
        .run("return window.__tnSaving.status()")
        .then((s) => assert.equal(s, "idle"));
    },
  );

  test("a hung upload, then the program ends: the audio is on disk and queued, synced at the next start", async () => {
    const id = await review(48000, 16);
    await bed.service.addFaultRule({
      path: "/database/cloud/upload",
      hang: true,
    });
    await saveInBackground("Hung upload", "s3");
    await waitUntil("the held upload", async () =>
      (await bed.service.requests()).some(
        (r) => r.path === "/api/database/cloud/upload" && r.outcome === "held",
      ),
    );
    // The quit flow's cap cuts off network steps; what matters is what is on disk by then.
    await app.stop();
    await bed.service.clearFaults();
    assertWavOnDisk(join(folderOf(id), "recording.wav"), patternPcm(48000, 16));
    app = await startProgram();
    await waitUntil(
      "the sync at the next start",
      async () => !!(await serviceRecording(id)),
      30000,
    );
    const stored = await serviceRecording(id);
    assert.equal(stored?.audio?.size, 44 + 96000);
    await waitUntil(
      "the queue to empty",
      async () => (await pending()).length === 0,
    );
  });

  test("the program ends right after the recording reached the service: its photo is sent at the next start", async () => {
    await bed.service.clearRequests();
    const id = await review(16000, 18);
    const photo = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10, 18]);
    await app.run(
      "window.__tnSaving.addPhoto(arguments[0], arguments[1]); return null;",
      "board.png",
      photo.toString("base64"),
    );
    await bed.service.addFaultRule({
      path: "/database/recording/:id/attachments",
      hang: true,
    });
    await saveInBackground("Photo, then quit");
    const photoPath = `/api/database/recording/${id}/attachments`;
    await waitUntil("the held photo upload", async () =>
      (await bed.service.requests()).some(
        (r) => r.path === photoPath && r.outcome === "held",
      ),
    );
    await app.stop();
    await bed.service.clearFaults();
    app = await startProgram();
    await waitUntil(
      "the photo at the next start",
      async () => ((await serviceRecording(id))?.attachments.length ?? 0) > 0,
      30000,
    );
    const stored = await serviceRecording(id);
    assert.deepEqual(
      stored?.attachments.map((a) => [a.fileName, a.sha256]),
      [["board.png", sha(photo)]],
    );
    await waitUntil(
      "the queue to empty",
      async () => (await pending()).length === 0,
    );
    const calls = await bed.service.requests();
    assert.equal(
      calls.filter(
        (r) => r.method === "POST" && r.path === "/api/database/upload",
      ).length,
      1,
      "the recording was registered once",
    );
    const parkedFolder = join(folderOf(id), "attachments");
    assert.deepEqual(
      existsSync(parkedFolder) ? readdirSync(parkedFolder) : [],
      [],
      "no parked copy is left",
    );
  });

  test('killed right after "Recording stopped": the audio is on disk and queued at the next start', async () => {
    const id = await review(16000 * 60, 17);
    await bed.service.addFaultRule({ path: "/database/upload", hang: true });
    const stoppedBefore = notifications.count("Recording stopped");
    await saveInBackground("Killed");
    await notifications.waitFor("Recording stopped", stoppedBefore + 1);
    const driverPid = (app as unknown as { driverProcess: ChildProcess })
      .driverProcess.pid!;
    const programPid = Number(
      execFileSync("pgrep", ["-P", String(driverPid), "-n"])
        .toString()
        .trim(),
    );
    process.kill(programPid, "SIGKILL");
    await app.stop();
    await bed.service.clearFaults();
    assertWavOnDisk(
      join(folderOf(id), "recording.wav"),
      patternPcm(16000 * 60, 17),
    );
    app = await startProgram();
    await waitUntil(
      "the queued entry or its sync",
      async () => {
        const listed = (await pending()).some((e) => e.id === id);
        return listed || !!(await serviceRecording(id));
      },
      30000,
    );
  });
});
