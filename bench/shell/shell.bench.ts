// Whole-program figures of the window shell, side by side with a bare WebKitGTK window (one web
// view showing a trivial page, built here as build/bench/shell/tn_bare_window): start-up to first
// paint and memory at rest (program and its web processes), 10 interleaved rounds, with the
// program's ratios to the bare window; then the IPC transport (large body round trip, small-call
// latency, channel lag at 10/s). Run inside the test environment:
//   bash tests/env/test-env.sh node --import tsx bench/shell/shell.bench.ts [rounds, 10 by default]
import { readFileSync, mkdtempSync, mkdirSync, rmSync } from "node:fs";
import { spawn } from "node:child_process";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Builder } from "selenium-webdriver";
import { App, PROGRAM, ROOT, freePort } from "../../tests/e2e/harness";
import { descendants } from "../processTree";

const BARE_WINDOW = join(ROOT, "build", "bench", "shell", "tn_bare_window");
const ROUNDS = Number(process.argv[2] ?? 10);
const REST_MS = 3000;

function stats(values: number[]): string {
  const s = [...values].sort((a, b) => a - b);
  const at = (q: number) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return `median ${at(0.5).toFixed(2)}  p95 ${at(0.95).toFixed(2)}  min ${s[0].toFixed(2)}  max ${s[s.length - 1].toFixed(2)}`;
}

function memoryKiB(pid: number): { pss: number; rss: number } {
  const text = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
  const field = (name: string) =>
    Number(new RegExp(`^${name}:\\s+(\\d+)`, "m").exec(text)?.[1] ?? 0);
  return { pss: field("Pss"), rss: field("Rss") };
}

interface Launch {
  /** From the session request to the start of the page's navigation. */
  navigationMs: number;
  paintMs: number;
  rssKiB: number;
  pssKiB: number;
  webProcesses: number;
}

function median(values: number[]): number {
  const s = [...values].sort((a, b) => a - b);
  return s.length % 2
    ? s[(s.length - 1) / 2]
    : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}

function commandName(pid: number): string {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "";
  }
}

async function waitForDriver(port: number): Promise<void> {
  for (let i = 0; i < 150; i++) {
    try {
      if ((await fetch(`http://127.0.0.1:${port}/status`)).ok) return;
    } catch {
      // not up yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("WebKitWebDriver did not answer");
}

/**
 * Starts `binary` through WebKitWebDriver in a fresh home, as the end-to-end tests start the
 * program; measures from the session request to the first paint of its page, then, after a rest,
 * the memory of the binary and every process under it (web and network processes).
 */
async function launch(binary: string, browserName: string): Promise<Launch> {
  const home = mkdtempSync(join(tmpdir(), "tn-bench-home-"));
  for (const d of [".local/share", ".config", ".cache", "Downloads"])
    mkdirSync(join(home, d), { recursive: true });
  const env = {
    ...(process.env as Record<string, string>),
    HOME: home,
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_CACHE_HOME: join(home, ".cache"),
    MESA_SHADER_CACHE_DISABLE: "true",
    MESA_GLSL_CACHE_DISABLE: "true",
  };
  const port = await freePort();
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`], {
    env,
    stdio: "ignore",
  });
  try {
    await waitForDriver(port);
    const t0 = Date.now();
    const driver = await new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities({
        browserName,
        "webkitgtk:browserOptions": { binary, args: ["--automation"] },
      })
      .build();
    try {
      const [navigation, paint] = (await driver.executeAsyncScript(`
        const done = arguments[arguments.length - 1];
        (async () => {
          for (let i = 0; i < 500; i++) {
            const p = performance.getEntriesByType("paint");
            if (p.length) return [performance.timeOrigin, performance.timeOrigin + p[0].startTime];
            await new Promise((r) => setTimeout(r, 10));
          }
          return [NaN, NaN];
        })().then(done);`)) as [number, number];
      await new Promise((r) => setTimeout(r, REST_MS));
      const pids = descendants(driverProcess.pid ?? 0).slice(1);
      let rssKiB = 0;
      let pssKiB = 0;
      let webProcesses = 0;
      for (const pid of pids) {
        const m = memoryKiB(pid);
        rssKiB += m.rss;
        pssKiB += m.pss;
        if (commandName(pid).startsWith("WebKitWebProces")) webProcesses++;
      }
      return {
        navigationMs: navigation - t0,
        paintMs: paint - t0,
        rssKiB,
        pssKiB,
        webProcesses,
      };
    } finally {
      await driver.quit().catch(() => undefined);
    }
  } finally {
    driverProcess.kill("SIGTERM");
    rmSync(home, {
      recursive: true,
      force: true,
      maxRetries: 10,
      retryDelay: 200,
    });
  }
}

async function sideBySide(): Promise<void> {
  const program: Launch[] = [];
  const bare: Launch[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    // Interleaved, alternating which goes first, so drift of the machine hits both alike.
    if (round % 2 === 0) {
      program.push(await launch(PROGRAM, "tavronotes"));
      bare.push(await launch(BARE_WINDOW, "bare-window"));
    } else {
      bare.push(await launch(BARE_WINDOW, "bare-window"));
      program.push(await launch(PROGRAM, "tavronotes"));
    }
  }
  const row = (name: string, runs: Launch[]) =>
    `${name.padEnd(12)} page navigation starts ${median(runs.map((r) => r.navigationMs)).toFixed(0)} ms, ` +
    `first paint ${stats(runs.map((r) => r.paintMs))} ms | ` +
    `RSS ${(median(runs.map((r) => r.rssKiB)) / 1024).toFixed(1)} MiB, PSS ${(median(runs.map((r) => r.pssKiB)) / 1024).toFixed(1)} MiB (medians) | ` +
    `web processes ${median(runs.map((r) => r.webProcesses))}`;
  console.log(
    `side by side, ${ROUNDS} interleaved rounds, memory after ${REST_MS} ms at rest:`,
  );
  console.log(row("program", program));
  console.log(row("bare window", bare));
  const ratio = (f: (l: Launch) => number) =>
    median(program.map(f)) / median(bare.map(f));
  const paint = ratio((l) => l.paintMs);
  const rss = ratio((l) => l.rssKiB);
  const pss = ratio((l) => l.pssKiB);
  console.log(
    `program / bare window: first paint ${paint.toFixed(2)}x (goal <= 1.10), ` +
      `RSS ${rss.toFixed(2)}x (goal <= 1.20), PSS ${pss.toFixed(2)}x`,
  );
}

async function main(): Promise<void> {
  await sideBySide();

  const app = await App.start();
  try {
    const big = await app.run<number[]>(`
      const body = new Uint8Array(9760044);
      for (let i = 0; i < body.length; i += 4096) body[i] = i & 255;
      const times = [];
      for (let i = 0; i < 5; i++) {
        const t = performance.now();
        const back = await window.__tn.invoke("plugin:ipc-probe|echo_bytes", body);
        times.push(performance.now() - t);
        if (back.length !== body.length) throw new Error("short answer");
      }
      return times;`);
    console.log(
      `9,760,044-byte body page->native->page round trip (ms): ${stats(big)}`,
    );

    const upload = await app.run<number[]>(`
      const body = new Uint8Array(9760044);
      const times = [];
      for (let i = 0; i < 5; i++) {
        const t = performance.now();
        await window.__tn.invoke("plugin:ipc-probe|echo", body);
        times.push(performance.now() - t);
      }
      return times;`);
    console.log(`9,760,044-byte body page->native only (ms): ${stats(upload)}`);

    const small = await app.run<number[]>(`
      const times = [];
      for (let i = 0; i < 300; i++) {
        const t = performance.now();
        await window.__tn.invoke("plugin:ipc-probe|echo", { value: i });
        times.push(performance.now() - t);
      }
      return times.slice(20);`);
    console.log(`small call latency (ms): ${stats(small)}`);

    const lag = await app.run<number[]>(`
      const lags = [];
      const ch = new window.__tn.Channel((m) => lags.push(Date.now() - m.sentAt));
      await window.__tn.invoke("plugin:ipc-probe|channel_sequence", { channel: ch, count: 100, intervalMs: 100 });
      while (lags.length < 100) await new Promise((r) => setTimeout(r, 50));
      return lags;`);
    console.log(`channel lag at 10 messages/s (ms): ${stats(lag)}`);
  } finally {
    await app.stop();
  }
}

await main();
