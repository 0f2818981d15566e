// Whole-program figure of the quit flow's worst case for a 60-minute recording: the program is
// told to quit (SIGTERM) while the on-device engine is busy with the recording, and the time until
// the process has ended (the recording on disk and queued) is printed. Two cases:
// - during a long stop-time pass (the pass is cut at once);
// - while recording in on-device mode with the whole hour still to transcribe (the exit's own pass
//   runs for its budget, then is cut).
// The engine's answers are held back, so the pass would never end by itself.
// Run inside the test environment, with pages built for the stand-in's port:
//   bash tests/env/test-env.sh node --import tsx bench/quitting/quitting.bench.ts
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { ROOT } from "../../tests/e2e/harness";
import { PagesTestBed } from "../../tests/e2e/pagesSupport";
import {
  programPid,
  running,
  savedRecordings,
} from "../../tests/e2e/programWindows";
import { SEED_EMAILS } from "../../tests/service/state/seeds";

const SAMPLES_60_MIN = 16000 * 60 * 60;
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Puts an hour of test signal in front of the running recording, all of it still untranscribed. */
const PREPEND_HOUR = `
  const r = window.__tnRecorder.instance;
  const n = arguments[0];
  const frames = [];
  for (let at = 0; at < n; at += 1600) {
    const f = new Int16Array(1600);
    for (let i = 0; i < 1600; i++) f[i] = (((at + i) * 97) % 65536) - 32768;
    frames.push(f);
  }
  r.recordedChunks = frames.concat(r.recordedChunks);
  r.recordedSamples += n;
  r.unsentRanges = [{ start: 0, end: r.recordedSamples }];
  window.__tnRecorder.holdOnDeviceAnswers();
  return null;`;

async function quitCase(
  bed: PagesTestBed,
  resources: string,
  name: string,
  stopFirst: boolean,
): Promise<void> {
  // Without a live socket the whole recording is transcribed on the device.
  await bed.service.setLiveSwitches({ refuse: { status: 403, reason: "no" } });
  const app = await bed.startApp({ TN_RESOURCE_DIR: resources });
  try {
    await bed.storeSessionAndReload(app, SEED_EMAILS.individual);
    await app.waitFor("window.__tnRecorder", 20000);
    const pid = programPid(app);
    await app.run("await window.__tnRecorder.start(); return null;");
    await app.waitFor(
      "window.__tnRecorder.state().status === 'recording' && window.__tnRecorder.controller().offlineMode",
      20000,
    );
    await app.run(PREPEND_HOUR, SAMPLES_60_MIN);
    if (stopFirst) {
      await app.run("void window.__tnRecorder.stop(); return null;");
      await app.waitFor(
        "window.__tnRecorder.heldOnDeviceCalls() >= 1 && window.__tnRecorder.state().status === 'stopping'",
        60000,
      );
    }
    const samples = (
      await app.run<{ recordedSamples: number }>(
        "return window.__tnRecorder.controller();",
      )
    ).recordedSamples;
    const began = performance.now();
    process.kill(pid, "SIGTERM");
    while (running(pid)) await sleep(20);
    const seconds = (performance.now() - began) / 1000;
    if (process.env.TN_BENCH_VERBOSE)
      console.log(
        app.log
          .join("")
          .split("\n")
          .filter((l) => /\[(recording|quit|shell|pendingSync)\]/.test(l))
          .join("\n"),
      );
    const [wav] = savedRecordings(app.home);
    const size = wav ? statSync(wav).size : 0;
    console.log(
      `${name}: ended ${seconds.toFixed(1)} s after SIGTERM; WAV on disk ${(size / 1e6).toFixed(1)} MB (${size >= 44 + 2 * samples ? "complete" : "MISSING AUDIO"})`,
    );
  } finally {
    await bed.finish(app);
  }
}

async function main(): Promise<void> {
  const resources = mkdtempSync(join(tmpdir(), "tn-bench-quitting-"));
  mkdirSync(join(resources, "models"));
  execFileSync("python3", [
    join(ROOT, "tests/tools/make_tiny_whisper_model.py"),
    join(resources, "models/ggml-base.en-q5_1.bin"),
  ]);
  const bed = new PagesTestBed();
  await bed.useStandIn();
  try {
    await quitCase(
      bed,
      resources,
      "60 min, quit during the stop-time pass",
      true,
    );
    await quitCase(
      bed,
      resources,
      "60 min, quit while recording on the device",
      false,
    );
  } finally {
    await bed.service.setLiveSwitches({ refuse: null });
    await bed.close();
    rmSync(resources, { recursive: true, force: true });
  }
}

await main();
