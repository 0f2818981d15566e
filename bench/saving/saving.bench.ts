// Whole-program figures of saving a finished recording:
// - a 60-minute recording (115 MB WAV) from "save" until its audio is durable on disk and queued,
//   with the web process's peak memory growth during that step;
// - the page -> native transfer rate of one 115 MB file write;
// - one queue run over 100 entries (half registrations, half cloud uploads) against the stand-in.
// Run inside the test environment, with pages built for the stand-in's port:
//   bash tests/env/test-env.sh node --import tsx bench/saving/saving.bench.ts
import { execFileSync } from "node:child_process";
import {
  mkdirSync,
  mkdtempSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { App } from "../../tests/e2e/harness";
import { PagesTestBed } from "../../tests/e2e/pagesSupport";
import { SEED_EMAILS } from "../../tests/service/state/seeds";
import { descendants, driverPid } from "../processTree";

const SAMPLES_60_MIN = 16000 * 60 * 60;
const USER_ID = "1";

function commandOf(pid: number): string {
  try {
    return execFileSync("ps", ["-o", "comm=", "-p", String(pid)], {
      encoding: "utf8",
    }).trim();
  } catch {
    return "";
  }
}

function rssKiB(pid: number): number {
  try {
    const text = execFileSync("cat", [`/proc/${pid}/status`], {
      encoding: "utf8",
    });
    return Number(/^VmRSS:\s+(\d+)/m.exec(text)?.[1] ?? 0);
  } catch {
    return 0;
  }
}

const mb = (bytes: number) => bytes / 1e6;

async function main(): Promise<void> {
  const bed = new PagesTestBed();
  await bed.useStandIn();
  const home = mkdtempSync(join(tmpdir(), "tn-bench-saving-"));
  const options = {
    home,
    env: { MESA_SHADER_CACHE_DISABLE: "true", MESA_GLSL_CACHE_DISABLE: "true" },
  };
  let app = await App.start(options);
  try {
    await bed.storeSessionAndReload(app, SEED_EMAILS.individual);
    await app.waitFor("window.__tnSaving", 20000);
    const driver = driverPid(app);
    const webProcess = () =>
      descendants(driver).find((pid) =>
        commandOf(pid).startsWith("WebKitWebProces"),
      );

    // 1. A 60-minute recording saved to this computer (the service keeps the registration waiting,
    //    so the figure is the disk step alone).
    await bed.service.addFaultRule({ path: "/database/upload", hang: true });
    const id = await app.run<string>(
      "return window.__tnSaving.reviewPattern(arguments[0], 7, [])",
      SAMPLES_60_MIN,
    );
    await new Promise((r) => setTimeout(r, 2000));
    const web = webProcess();
    const baseline = web ? rssKiB(web) : 0;
    let peak = baseline;
    const sampler = setInterval(() => {
      if (web) peak = Math.max(peak, rssKiB(web));
    }, 20);
    await app.run(`
      window.__tnBench = { t0: performance.now(), t1: null };
      window.__tnSaving.saveInBackground("Sixty minutes");
      (async () => {
        while (window.__tnSaving.status() !== "idle") await new Promise((r) => setTimeout(r, 5));
        window.__tnBench.t1 = performance.now();
      })();
      return null;`);
    const deadline = Date.now() + 10 * 60 * 1000;
    let durableMs: number | null = null;
    while (durableMs === null && Date.now() < deadline) {
      await new Promise((r) => setTimeout(r, 200));
      durableMs = await app.run<number | null>(
        "const b = window.__tnBench; return b.t1 === null ? null : b.t1 - b.t0;",
      );
    }
    if (durableMs === null)
      throw new Error("the save did not reach the disk in 10 minutes");
    clearInterval(sampler);
    const wavPath = join(
      home,
      "Downloads",
      "TavroNotes",
      USER_ID,
      id,
      "recording.wav",
    );
    const size = statSync(wavPath).size;
    console.log(
      `save of a 60-minute recording (${mb(size).toFixed(1)} MB WAV) until durable on disk and queued: ${(durableMs / 1000).toFixed(2)} s`,
    );
    console.log(
      `web process peak RSS growth during the save: ${((peak - baseline) / 1024).toFixed(0)} MiB (baseline ${(baseline / 1024).toFixed(0)} MiB)`,
    );
    await bed.service.clearFaults();

    // 2. Page -> native transfer rate of one file write, at a tenth of the size and at full size.
    for (const bytes of [Math.round(size / 10), size]) {
      await app.run(
        `
        const bytes = new Uint8Array(arguments[0]);
        for (let i = 0; i < bytes.length; i += 4096) bytes[i] = i & 255;
        const path = arguments[1];
        window.__tnWrite = { ms: null };
        const t0 = performance.now();
        window.__tn.invoke("plugin:fs|write_file", bytes, { headers: { "x-tn-args": encodeURIComponent(JSON.stringify({ path, options: {} })) } })
          .then(() => { window.__tnWrite.ms = performance.now() - t0; }, (e) => { window.__tnWrite.ms = -1; window.__tnWrite.error = String(e); });
        return null;`,
        bytes,
        join(home, "Downloads", "transfer.bin"),
      );
      let writeMs: number | null = null;
      while (writeMs === null) {
        await new Promise((r) => setTimeout(r, 200));
        writeMs = await app.run<number | null>("return window.__tnWrite.ms");
      }
      console.log(
        `page -> native write of ${mb(bytes).toFixed(1)} MB: ${(writeMs / 1000).toFixed(2)} s = ${(mb(bytes) / (writeMs / 1000)).toFixed(1)} MB/s (fsync included)`,
      );
    }

    // 3. A queue run over 100 entries against the stand-in.
    // Reset drops the held registration, so the save keeps the recording queued; it also ends the
    // session, whose sign-out would race a session stored behind the page's back: a fresh start
    // in the same home signs in cleanly.
    await bed.service.reset();
    await app.run("return window.__tnSaving.flush()");
    await app.stop();
    app = await App.start(options);
    await bed.storeSessionAndReload(app, SEED_EMAILS.individual);
    await app.waitFor("window.__tnSaving", 20000);
    // Let the run that the sign-in started finish first: a call made while a run is going answers
    // that run, which read the queue before the entries below were stored.
    await app.run("await window.__tnSaving.sync(true); return null;");
    const root = join(home, "Downloads", "TavroNotes", USER_ID);
    const entries = [];
    const wav = Buffer.alloc(44 + 32000);
    for (let i = 0; i < 100; i++) {
      const folder = join(root, `bench-${i}`);
      mkdirSync(folder, { recursive: true });
      writeFileSync(join(folder, "recording.wav"), wav);
      writeFileSync(
        join(folder, "transcript.json"),
        JSON.stringify({
          segments: [[0, 1, "", "Entry " + i]],
          summary: "kept",
          action_items: null,
        }),
      );
      entries.push({
        id: `bench-${i}`,
        userId: USER_ID,
        kind: i % 2 === 0 ? "register-local" : "upload-cloud",
        title: `Entry ${i}`,
        tags: [],
        audioPath: join(folder, "recording.wav"),
        audioFileName: "recording.wav",
        transcriptPath: join(folder, "transcript.json"),
        durationSeconds: 1,
        language: "english",
        recordingType: "live",
        createdAt: new Date().toISOString(),
        ...(i % 2 === 1 ? { cloudProvider: "s3" } : {}),
        attachments: [],
        attempts: 0,
        lastError: null,
        idempotencyKey: `bench-key-${i}`,
      });
    }
    await app.run(
      `
      await window.__tn.invoke("plugin:store|set", { path: "zorvane-desktop.json", key: "pendingRecordingSync", value: arguments[0] });
      window.__tnQueue = { ms: null };
      const t0 = performance.now();
      window.__tnSaving.sync(true).then(async () => {
        const pending = await window.__tnSaving.pending();
        window.__tnQueue = { ms: performance.now() - t0, left: pending.length, firstError: pending[0]?.lastError ?? null };
      });
      return null;`,
      entries.reverse(),
    );
    let queue: { ms: number | null; left?: number; firstError?: string } = {
      ms: null,
    };
    while (queue.ms === null) {
      await new Promise((r) => setTimeout(r, 200));
      queue = await app.run("return window.__tnQueue");
    }
    if (queue.left !== 0)
      throw new Error(
        `${queue.left} entries left after the run (first: ${queue.firstError ?? "no error recorded"})`,
      );
    const queueMs = queue.ms;
    const stored = (await bed.service.recordings(SEED_EMAILS.individual))
      .length;
    console.log(
      `queue run of 100 entries (50 registrations, 50 uploads of 32 KB): ${(queueMs / 1000).toFixed(2)} s, ${(queueMs / 100).toFixed(0)} ms per entry; service holds ${stored}`,
    );
  } finally {
    await bed.service.reset();
    await app.stop();
    rmSync(home, {
      recursive: true,
      force: true,
      maxRetries: 10,
      retryDelay: 200,
    });
    await bed.close();
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
