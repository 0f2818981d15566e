// Whole-program figures of the window shell: start-up to first paint, memory at rest with both
// windows, and the IPC transport (large body round trip, small-call latency, channel lag at 10/s).
// Run inside the test environment:
//   bash tests/env/test-env.sh node --import tsx bench/shell/shell.bench.ts
import { readFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { App } from "../../tests/e2e/harness";

function stats(values: number[]): string {
  const s = [...values].sort((a, b) => a - b);
  const at = (q: number) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return `median ${at(0.5).toFixed(2)}  p95 ${at(0.95).toFixed(2)}  min ${s[0].toFixed(2)}  max ${s[s.length - 1].toFixed(2)}`;
}

function descendants(pid: number): number[] {
  const out = [pid];
  let listing = "";
  try {
    listing = execFileSync("ps", ["-o", "pid=", "--ppid", String(pid)], { encoding: "utf8" });
  } catch {
    listing = ""; // ps exits 1 when there are no children
  }
  const children = listing
    .split("\n")
    .map((l) => Number(l.trim()))
    .filter((n) => n > 0);
  for (const c of children) out.push(...descendants(c));
  return out;
}

function memoryKiB(pid: number): { pss: number; rss: number } {
  const text = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
  const field = (name: string) => Number(new RegExp(`^${name}:\\s+(\\d+)`, "m").exec(text)?.[1] ?? 0);
  return { pss: field("Pss"), rss: field("Rss") };
}

async function main(): Promise<void> {
  const startups: number[] = [];
  for (let i = 0; i < 3; i++) {
    const t0 = Date.now();
    const app = await App.start();
    const paint = await app.run<number>(`
      for (let i = 0; i < 100; i++) {
        const p = performance.getEntriesByType("paint");
        if (p.length) return performance.timeOrigin + p[0].startTime;
        await new Promise((r) => setTimeout(r, 20));
      }
      return performance.timeOrigin + performance.now();`);
    startups.push(paint - t0);
    await app.stop();
  }
  console.log(`start-up to first paint of the main window (ms, includes the driver's launch): ${stats(startups)}`);

  const app = await App.start();
  try {
    await new Promise((r) => setTimeout(r, 3000));
    const program = Number(execFileSync("pgrep", ["-n", "-f", "build/tavronotes --automation"], { encoding: "utf8" }).trim());
    let pss = 0;
    let rss = 0;
    for (const pid of descendants(program)) {
      const m = memoryKiB(pid);
      pss += m.pss;
      rss += m.rss;
    }
    console.log(`memory at rest, program and its web processes: PSS ${(pss / 1024).toFixed(1)} MiB, RSS ${(rss / 1024).toFixed(1)} MiB`);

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
    console.log(`9,760,044-byte body page->native->page round trip (ms): ${stats(big)}`);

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
