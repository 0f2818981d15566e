// Whole-program figures of importing an audio file: a 200 MB WAV picked through the real file
// chooser and uploaded in 5 MiB chunks to the stand-in on loopback. Prints the upload time against
// the raw read rate of the same file, and the peak memory (RSS) of the program and its web process
// while the upload runs. Run inside the test environment, with pages built for the stand-in's port:
//   bash tests/env/test-env.sh node --import tsx bench/recording/import.bench.ts
import { execFileSync } from "node:child_process";
import { closeSync, openSync, readSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { answerFileDialog } from "../../tests/e2e/fileDialog";
import { PagesTestBed } from "../../tests/e2e/pagesSupport";
import { wavOfSize } from "../../tests/e2e/wavOfSize";
import { SEED_EMAILS } from "../../tests/service/state/seeds";
import { descendants, driverPid } from "../processTree";

const SIZE = 200 * 1000 * 1000;

function rssMiB(pids: number[]): number {
  let kib = 0;
  for (const pid of pids) {
    try {
      const status = execFileSync("cat", [`/proc/${pid}/status`], {
        encoding: "utf8",
      });
      kib += Number(/^VmRSS:\s+(\d+)/m.exec(status)?.[1] ?? 0);
    } catch {
      // gone meanwhile
    }
  }
  return kib / 1024;
}

function rawReadMBps(path: string): number {
  const fd = openSync(path, "r");
  const buffer = Buffer.alloc(5 * 1024 * 1024);
  const start = performance.now();
  let total = 0;
  for (;;) {
    const n = readSync(fd, buffer, 0, buffer.length, null);
    if (n === 0) break;
    total += n;
  }
  closeSync(fd);
  return total / 1e6 / ((performance.now() - start) / 1000);
}

async function main(): Promise<void> {
  const bed = new PagesTestBed();
  await bed.useStandIn();
  const app = await bed.startApp();
  try {
    await app.waitFor("window.location.hash === '#/login'", 20000);
    await bed.storeSessionAndReload(app, SEED_EMAILS.individual);
    const file = join(app.home, "Downloads", "long-meeting.wav");
    writeFileSync(file, wavOfSize(SIZE));
    const rawRate = rawReadMBps(file);
    const driver = driverPid(app);

    await app.run(`window.location.hash = "#/"; return null;`);
    await app.waitFor(
      `!!document.querySelector('button[aria-label="Upload a recording"]')`,
      15000,
    );
    await app.run(
      `document.querySelector('button[aria-label="Upload a recording"]').click(); return null;`,
    );
    await answerFileDialog("Open", file);
    await app.waitFor(
      `!!document.querySelector('[role=dialog][aria-label="Upload Recording"]')`,
      15000,
    );
    const before = rssMiB(descendants(driver));
    let peak = before;
    const sampler = setInterval(() => {
      peak = Math.max(peak, rssMiB(descendants(driver)));
    }, 100);
    const start = performance.now();
    await app.run(
      `[...document.querySelectorAll("button")].find((b) => b.textContent.includes("Upload & Transcribe")).click(); return null;`,
    );
    await app.waitFor(
      `document.body.textContent.includes("Transcribing... this can take a few minutes.") || !!document.querySelector('[role=dialog][aria-label="Save Recording"]') || !!document.querySelector('[role=alert]')`,
      600000,
    );
    const seconds = (performance.now() - start) / 1000;
    clearInterval(sampler);
    const failed = await app.run<string | null>(
      `const a = document.querySelector('[role=alert]'); return a ? a.textContent : null;`,
    );
    if (failed) throw new Error(`the import failed: ${failed}`);
    console.log(
      `[bench] import of a ${SIZE / 1e6} MB WAV in ${Math.ceil(SIZE / 5242880)} chunks`,
    );
    console.log(
      `[bench]   upload: ${seconds.toFixed(1)} s = ${(SIZE / 1e6 / seconds).toFixed(1)} MB/s`,
    );
    console.log(
      `[bench]   raw read of the same file: ${rawRate.toFixed(0)} MB/s`,
    );
    console.log(
      `[bench]   program + web processes RSS: ${before.toFixed(0)} MiB before, peak ${peak.toFixed(0)} MiB (+${(peak - before).toFixed(0)} MiB)`,
    );
  } finally {
    await bed.finish(app);
    await bed.close();
  }
}

void main().catch((error: unknown) => {
  console.error(error);
  process.exit(1);
});
