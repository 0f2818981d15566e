// A recording in the real program: the test microphone (a PulseAudio source) carries espeak-ng
// speech, a tone plays into the default output, the stand-in's live socket transcribes, and the
// on-device engine (a generated tiny model) fills what the socket missed.
import { after, before, beforeEach, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { App, ROOT, runProcess } from "./harness";
import { PagesTestBed } from "./pagesSupport";
import { savedRecordings } from "./programWindows";
import { SEED_EMAILS } from "../service/state/seeds";

const MIC_SINK = process.env.TN_MIC_SINK ?? "tn_mic_in";
const SPEAKERS = "tn_speakers";
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
/** How long the main window is watched after the session ended during a recording. */
const SIGNED_OUT_SAMPLE_MS = 4000;

interface StoreView {
  status: string;
  finalText: string;
  segments: { text: string; start?: number; end?: number }[];
  transcriptNotice: string | null;
  durationSeconds: number;
  error: string | null;
  micBlocked: boolean;
}

interface ControllerView {
  offlineMode: boolean;
  recordedSamples: number;
  unsentRanges: { start: number; end: number }[];
  offlineLiveCursor: number;
}

/** Power of one frequency in 16 kHz samples, relative to the signal's total power. */
function toneShareOf(samples: Int16Array, hz: number): number {
  const k = (2 * Math.PI * hz) / 16000;
  let re = 0;
  let im = 0;
  let total = 0;
  for (let i = 0; i < samples.length; i++) {
    re += samples[i] * Math.cos(k * i);
    im -= samples[i] * Math.sin(k * i);
    total += samples[i] * samples[i];
  }
  return total === 0 ? 0 : ((re * re + im * im) * 2) / samples.length / total;
}

/** The largest share of `hz` in any 100 ms window: where the tone plays, it dominates. */
function toneShare(samples: Int16Array, hz: number): number {
  let best = 0;
  for (let at = 0; at + 1600 <= samples.length; at += 1600) {
    best = Math.max(best, toneShareOf(samples.subarray(at, at + 1600), hz));
  }
  return best;
}

function pcm(bytes: Buffer, offset = 0): Int16Array {
  const copy = Buffer.from(bytes.subarray(offset));
  return new Int16Array(copy.buffer, copy.byteOffset, copy.byteLength >> 1);
}

describe("recording road in the real program", () => {
  const bed = new PagesTestBed();
  let app: App;
  let dir: string;
  let speech: string;
  let tone: string;

  const store = () => app.run<StoreView>("return window.__tnRecorder.state();");
  const controller = () =>
    app.run<ControllerView>("return window.__tnRecorder.controller();");
  const changes = () =>
    app.run<string[]>("return window.__tnRecorder.changes();");
  const call = (name: string) =>
    app.run<null>(`await window.__tnRecorder.${name}(); return null;`);
  const play = async (file: string, device: string) => {
    const { code, output } = await runProcess("paplay", [
      `--device=${device}`,
      file,
    ]);
    assert.equal(code, 0, output);
  };
  /** Waits until the service holds at least `least` frames on the connections opened after `before`. */
  const framesSoFar = async (before: number, least = 5): Promise<number> => {
    let count = 0;
    for (let waited = 0; waited < 200; waited++) {
      const connections = (await bed.service.liveConnections()).slice(before);
      count = connections.reduce((n, c) => n + c.frames.length, 0);
      if (count >= least) break;
      await sleep(100);
    }
    return count;
  };
  const waitStatus = (status: string, ms = 20000) =>
    app.waitFor(
      `window.__tnRecorder.state().status === ${JSON.stringify(status)}`,
      ms,
    );

  before(async () => {
    assert.ok(process.env.PULSE_SERVER, "run inside tests/env/test-env.sh");
    dir = mkdtempSync(join(tmpdir(), "tn-e2e-recording-"));
    mkdirSync(join(dir, "models"));
    execFileSync("python3", [
      join(ROOT, "tests/tools/make_tiny_whisper_model.py"),
      join(dir, "models/ggml-base.en-q5_1.bin"),
    ]);
    const raw = join(dir, "speech-raw.wav");
    speech = join(dir, "speech.wav");
    tone = join(dir, "tone.wav");
    execFileSync("espeak-ng", [
      "-w",
      raw,
      "Budget review and hiring plan for the quarter.",
    ]);
    execFileSync("sox", [raw, "-r", "48000", "-c", "1", "-b", "16", speech]);
    execFileSync("sox", [
      "-n",
      "-r",
      "48000",
      "-c",
      "2",
      "-b",
      "16",
      tone,
      "synth",
      "1.5",
      "sine",
      "440",
      "gain",
      "-6",
    ]);
    await bed.useStandIn();
    app = await bed.startApp({ TN_RESOURCE_DIR: dir });
    await bed.storeSessionAndReload(app, SEED_EMAILS.individual);
    await app.waitFor("window.__tnRecorder", 20000);
  });

  // Each check begins with no session, whatever the one before left (a background save of it
  // included: a start while that still runs is refused).
  beforeEach(async () => {
    await call("discard");
    await waitStatus("idle");
  });

  after(async () => {
    await app
      ?.run("await window.__tnRecorder.discard(); return null;")
      .catch(() => undefined);
    await bed.service?.setLiveSwitches({ refuse: null }).catch(() => undefined);
    await bed.finish(app);
    await bed.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  test("live: mixed frames stream while recording, pause keeps alive, stop closes the stream", async () => {
    await app.run("window.__tnRecorder.clearChanges(); return null;");
    const before = (await bed.service.liveConnections()).length;
    await call("start");
    assert.equal(
      (await store()).status,
      "recording",
      JSON.stringify(await store()),
    );
    await play(tone, SPEAKERS);
    await sleep(1500);
    await play(speech, MIC_SINK);
    await sleep(700);
    // Frames reach the service while the recording runs, not in one burst at its end.
    const streamed = await framesSoFar(before);
    assert.ok(
      streamed >= 5,
      `only ${streamed} frames reached the service while recording`,
    );
    await app.run("window.__tnRecorder.pause(); return null;");
    await sleep(8600);
    await call("resume");
    await Promise.all([play(tone, SPEAKERS), play(speech, MIC_SINK)]);
    await sleep(700);
    await call("stop");
    await waitStatus("reviewing");

    const steps = (await changes()).filter((c) => c.startsWith("status:"));
    assert.deepEqual(steps, [
      "status:connecting",
      "status:recording",
      "status:paused",
      "status:recording",
      "status:stopping",
      "status:reviewing",
    ]);
    const connections = (await bed.service.liveConnections()).slice(before);
    assert.equal(connections.length, 1);
    const [live] = connections;
    assert.equal(live.query.language, "en");
    assert.equal(live.protocolCount, 2);
    // 100 ms frames, the pause included; the last one carries what the stop found in the worklet.
    const sizes = live.frames.map((f) => f.bytes);
    assert.ok(
      sizes.slice(0, -1).every((n) => n === 3200),
      "every frame but the last is 3200 bytes",
    );
    assert.ok(
      sizes.at(-1)! > 0 && sizes.at(-1)! <= 3200,
      `the last frame is ${sizes.at(-1)} bytes`,
    );
    assert.ok(
      live.frames.length > streamed,
      "frames kept coming after the resume",
    );
    assert.ok(live.keepAlives >= 1, "a keep-alive went out while paused");
    assert.equal(live.closeStreams, 1);
    assert.equal(live.closedBy, "server");

    const finals = live.results
      .filter((r) => r.is_final)
      .map((r) => r.channel.alternatives[0].transcript);
    // The tone's own word depends on the two sources' timing on a busy machine; the tone itself
    // is checked in the audio below.
    assert.ok(finals.includes("speech"), `finals ${finals.join(",")}`);
    const shown = await store();
    assert.equal(shown.finalText, finals.join(" "));

    // The WAV holds exactly the audio that went out: every frame, mixed, at the recording's length.
    const { recordedSamples } = await controller();
    const wav = Buffer.from(
      (await app.run<string>(
        "return await window.__tnRecorder.wavBase64();",
      )) ?? "",
      "base64",
    );
    assert.equal(wav.length, 44 + 2 * recordedSamples);
    // Nothing is cut at a frame boundary: the recording is whole 128-sample render quanta, the
    // ones before the pause and the ones after the resume.
    assert.equal(recordedSamples % 128, 0, `${recordedSamples} samples`);
    assert.equal(wav.readUInt32LE(24), 16000);
    const received = await bed.service.liveConnection(live.id);
    assert.ok(
      wav.subarray(44).equals(received.audio),
      "WAV data = audio on the socket",
    );
    // The timer shows whole seconds and is set once a second, so it trails the audio by up to 2 s
    // (seen: 10.6 s of audio under a timer at 9); the 8.6 s pause, had it been kept, lies far beyond.
    const audioSeconds = recordedSamples / 16000;
    assert.ok(
      Math.abs(audioSeconds - shown.durationSeconds) <= 2.5,
      `${audioSeconds} s of audio, the timer at ${shown.durationSeconds} s`,
    );
    assert.ok(
      toneShare(pcm(wav, 44), 440) > 0.8,
      "the system tone is in the recording",
    );
    assert.ok(
      (await bed.service.liveSessions()).length >= 1,
      "the session was registered",
    );

    const reports = (await bed.service.discardedReports()).length;
    await call("discard");
    assert.equal((await store()).status, "idle");
    for (
      let i = 0;
      i < 50 && (await bed.service.discardedReports()).length === reports;
      i++
    ) {
      await sleep(100);
    }
    const [report] = (await bed.service.discardedReports()).slice(reports);
    assert.equal(report?.durationSeconds, shown.durationSeconds);
  });

  test("a dropped socket: notice, then the gap is transcribed on the device and merged by time", async () => {
    await app.run("window.__tnRecorder.clearChanges(); return null;");
    await call("start");
    await play(speech, MIC_SINK);
    await sleep(700);
    assert.equal(await bed.service.dropLiveConnections(), 1);
    await app.waitFor(
      "(window.__tnRecorder.state().transcriptNotice || '').startsWith('Live transcript connection lost')",
    );
    await play(speech, MIC_SINK);
    await sleep(500);
    const { unsentRanges } = await controller();
    assert.equal(unsentRanges.length, 1);
    assert.ok(unsentRanges[0].end - unsentRanges[0].start >= 16000);
    await call("stop");
    await waitStatus("reviewing", 60000);
    assert.ok(
      (await changes()).includes("processing:Transcribing on this device…"),
    );
    const { segments } = await store();
    assert.ok(
      segments.some((s) => s.text === "speech"),
      "the live final is kept",
    );
    const starts = segments.map((s) => s.start ?? 0);
    assert.deepEqual(
      starts,
      [...starts].sort((a, b) => a - b),
      "segments in time order",
    );
    await call("discard");
  });

  test("socket refused from the start: on-device passes every 15 s through the real engine", async () => {
    await bed.service.setLiveSwitches({
      refuse: { status: 403, reason: "no" },
    });
    try {
      await app.run("window.__tnRecorder.clearChanges(); return null;");
      await call("start");
      const shown = await store();
      assert.equal(shown.status, "recording");
      assert.match(
        shown.transcriptNotice ?? "",
        /^No connection — transcribing on this device/,
      );
      assert.equal((await controller()).offlineMode, true);
      await play(speech, MIC_SINK);
      await app.waitFor(
        "window.__tnRecorder.controller().offlineLiveCursor > 0",
        90000,
      );
      await call("stop");
      await waitStatus("reviewing", 60000);
      assert.ok(
        (await changes()).includes("processing:Transcribing on this device…"),
      );
    } finally {
      await bed.service.setLiveSwitches({ refuse: null });
      await call("discard");
    }
  });

  test("no microphone on the audio server: the start says so and opens nothing", async () => {
    const modules = (await runProcess("pactl", ["list", "short", "modules"]))
      .output;
    const remap = modules
      .split("\n")
      .find(
        (l) =>
          l.includes("module-remap-source") && l.includes("source_name=tn_mic"),
      );
    assert.ok(remap, "the test microphone is loaded");
    assert.equal(
      (await runProcess("pactl", ["unload-module", remap.split("\t")[0]])).code,
      0,
    );
    const connections = (await bed.service.liveConnections()).length;
    try {
      await call("start");
      const shown = await store();
      assert.deepEqual(
        [shown.status, shown.error, shown.micBlocked],
        ["idle", "No microphone was found. Connect one and try again.", false],
      );
      assert.equal((await bed.service.liveConnections()).length, connections);
    } finally {
      await runProcess("pactl", [
        "load-module",
        "module-remap-source",
        `master=${MIC_SINK}.monitor`,
        "source_name=tn_mic",
        "source_properties=device.description=TN-Microphone",
      ]);
      await runProcess("pactl", ["set-default-source", "tn_mic"]);
    }
  });

  test("a small per-user limit warns, then stops by itself", async () => {
    await bed.service.patchUser(SEED_EMAILS.individual, {
      max_recording_minutes: 1,
    });
    await call("refreshUser");
    await app.run("window.__tnRecorder.clearChanges(); return null;");
    await call("start");
    const limits = await controller();
    assert.deepEqual(
      [
        await app.run<number>(
          "return window.__tnRecorder.controller().maxRecordingSeconds;",
        ),
        await app.run<number>(
          "return window.__tnRecorder.controller().warningSeconds;",
        ),
      ],
      [60, 30],
      JSON.stringify(limits),
    );
    // The warning is due 30 s into the recording.
    await sleep(30000);
    await app.waitFor(
      "window.__tnRecorder.alerts().some((a) => a.title === 'Recording Limit')",
      25000,
    );
    await app.waitFor(
      "window.__tnRecorder.changes().includes('status:stopping')",
      45000,
    );
    const alerts = await app.run<{ title: string; message: string }[]>(
      "return window.__tnRecorder.alerts();",
    );
    assert.deepEqual(
      alerts.map((a) => [a.title, a.message]),
      [
        ["Recording Limit", "Stopping in 1 minute — 1 minute per recording."],
        [
          "Recording Saved",
          "1 minute per recording reached. Your recording was saved.",
        ],
      ].slice(0, alerts.length),
    );
    await app.waitFor("window.__tnRecorder.alerts().length === 2", 10000);
    assert.ok((await store()).durationSeconds <= 60);
    await call("discard");
  });

  // The last case: it leaves the program signed out.
  test("a session ended by a 401 while capturing: the main window stays on the sign-in screen while the recording finishes", async () => {
    // Without a live socket the stop runs an on-device pass over the recording. Its answer is held
    // until the sampling below is over, so the finish (and its active status) lasts that long.
    await bed.service.setLiveSwitches({
      refuse: { status: 403, reason: "no" },
    });
    const savedBefore = savedRecordings(app.home);
    try {
      await call("start");
      await app.waitFor(
        "window.__tnRecorder.state().status === 'recording' && window.__tnRecorder.controller().recordedSamples >= 24000",
        20000,
      );
      assert.equal((await controller()).offlineMode, true);
      await app.waitFor("window.location.hash === '#/recording'");
      const { recordedSamples } = await controller();
      await app.run(
        `const recorder = window.__tnRecorder.instance;
         const engine = recorder.env.transcribeOffline;
         let release;
         const released = new Promise((resolve) => (release = resolve));
         window.__tnHeldPass = { calls: 0, release };
         recorder.env.transcribeOffline = async (wav, options) => {
           window.__tnHeldPass.calls++;
           const answer = await engine(wav, options);
           await released;
           return answer;
         };
         return null;`,
      );
      // A call in the background is answered 401: the session ends during the capture.
      await bed.service.addFaultRule({
        path: "/table/user_data",
        status: 401,
        times: 1,
      });
      assert.equal(
        await app.run<number>(
          "return window.__tnPages.apiGet('/table/user_data')",
        ),
        401,
      );
      await app.waitFor(
        "!window.__tnPages.session().signedIn && window.__tnRecorder.state().status === 'stopping' && window.__tnHeldPass.calls === 1",
        20000,
      );

      const view = () =>
        app.run<{ hash: string; entries: number; failed: boolean }>(
          `return {
             hash: window.location.hash,
             entries: window.history.length,
             failed: document.body.textContent.includes("Something went wrong"),
           };`,
        );
      const first = await view();
      const seen: (typeof first)[] = [first];
      const sampleUntil = Date.now() + SIGNED_OUT_SAMPLE_MS;
      while (Date.now() < sampleUntil) seen.push(await view());
      assert.equal(
        (await store()).status,
        "stopping",
        "the finish lasted the whole sampling",
      );
      const off = seen.filter(
        (v) => v.hash !== "#/login" || v.failed || v.entries !== first.entries,
      );
      assert.equal(
        off.length,
        0,
        `${off.length} of ${seen.length} samples after the sign-out were off the sign-in screen ` +
          `(${off.filter((v) => v.failed).length} on the error page; ${first.entries} history ` +
          `entries at first), e.g. ${JSON.stringify(off.slice(0, 3))}`,
      );

      await app.run("window.__tnHeldPass.release(); return null;");
      await waitStatus("idle", 30000);
      const saved = savedRecordings(app.home).filter(
        (path) => !savedBefore.includes(path),
      );
      assert.equal(saved.length, 1, "the recording was saved");
      assert.ok(
        statSync(saved[0]).size >= 44 + 2 * recordedSamples,
        "the audio up to the sign-out is on disk",
      );
      assert.deepEqual(await view(), first);
    } finally {
      await bed.service.setLiveSwitches({ refuse: null });
    }
  });
});
