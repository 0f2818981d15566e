// Page start of the main window, as the page itself saw it: when its script arrived and ran, its
// first paints, and the native calls it made while starting (hydration). Prints medians over rounds.
// Run inside the test environment, after a build:
//   bash tests/env/test-env.sh node --import tsx bench/pages/page_start.bench.ts [rounds] [first|again]
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { App } from "../../tests/e2e/harness";

// "again": the program ran before in this home with this version (no start-up sign-out);
// "first": a fresh home, as after an installation.
const launch = process.argv[3] === "first" ? "first" : "again";

function homeRunBefore(): string {
  const home = mkdtempSync(join(tmpdir(), "tn-bench-pages-"));
  const data = join(home, ".local/share/com.kelmora.zorvane-desktop");
  mkdirSync(data, { recursive: true });
  writeFileSync(
    join(data, "zorvane-desktop.json"),
    JSON.stringify({ lastRunVersion: "1.0.2" }),
  );
  return home;
}

interface Sample {
  scriptsEnd: number;
  domInteractive: number;
  marks: Record<string, number>;
  domContentLoaded: number;
  firstPaint: number;
  firstContentfulPaint: number;
  scriptBytes: number;
  calls: { name: string; start: number; end: number }[];
}

function median(values: number[]): number {
  const s = [...values].sort((a, b) => a - b);
  return s.length ? s[Math.floor(s.length / 2)] : NaN;
}

async function sample(): Promise<Sample> {
  const home = launch === "again" ? homeRunBefore() : undefined;
  // Mesa's shader cache is written by the web process even while the program shuts down.
  const app = await App.start({
    home,
    env: { MESA_SHADER_CACHE_DISABLE: "true", MESA_GLSL_CACHE_DISABLE: "true" },
  });
  try {
    // Let start-up settle, so every call of the first screen has finished.
    await app.waitFor(
      "window.location.hash === '#/login' && !!document.querySelector('form')",
      20000,
    );
    await new Promise((r) => setTimeout(r, 500));
    return await app.run<Sample>(`
      const nav = performance.getEntriesByType("navigation")[0] || performance.timing && {
        responseEnd: performance.timing.responseEnd - performance.timing.navigationStart,
        domInteractive: performance.timing.domInteractive - performance.timing.navigationStart,
        domContentLoadedEventEnd: performance.timing.domContentLoadedEventEnd - performance.timing.navigationStart,
      };
      const marks = Object.fromEntries(performance.getEntriesByType("mark").map((m) => [m.name, m.startTime]));
      const paint = Object.fromEntries(performance.getEntriesByType("paint").map((p) => [p.name, p.startTime]));
      const resources = performance.getEntriesByType("resource");
      const scripts = resources.filter((r) => /\\.js$/.test(r.name));
      return {
        scriptsEnd: nav.responseEnd ?? NaN,
        domInteractive: nav.domInteractive ?? NaN,
        marks,
        domContentLoaded: nav.domContentLoadedEventEnd ?? NaN,
        firstPaint: paint["first-paint"] ?? -1,
        firstContentfulPaint: paint["first-contentful-paint"] ?? -1,
        scriptBytes: scripts.reduce((n, r) => n + (r.decodedBodySize || 0), 0),
        calls: resources.filter((r) => r.name.includes("/ipc/")).slice(0, 12)
          .map((r) => ({ name: decodeURIComponent(r.name.split("/ipc/")[1]), start: r.startTime, end: r.responseEnd })),
      };`);
  } finally {
    await app.stop();
    if (home)
      rmSync(home, {
        recursive: true,
        force: true,
        maxRetries: 10,
        retryDelay: 200,
      });
  }
}

async function main(): Promise<void> {
  const rounds = Number(process.argv[2] ?? 5);
  console.log(`${rounds} rounds, launch: ${launch}`);
  const samples: Sample[] = [];
  for (let i = 0; i < rounds; i++) samples.push(await sample());
  const row = (label: string, pick: (s: Sample) => number) =>
    console.log(
      `${label.padEnd(52)} median ${median(samples.map(pick)).toFixed(1)}`,
    );
  row("document received (ms after navigation start)", (s) => s.scriptsEnd);
  row("DOM interactive (ms)", (s) => s.domInteractive);
  for (const name of Object.keys(samples[0].marks))
    row(`mark ${name} (ms)`, (s) => s.marks[name] ?? NaN);
  row("DOMContentLoaded end (ms)", (s) => s.domContentLoaded);
  row("first paint (ms)", (s) => s.firstPaint);
  row("first contentful paint (ms)", (s) => s.firstContentfulPaint);
  row(
    "first contentful paint - first paint (ms)",
    (s) => s.firstContentfulPaint - s.firstPaint,
  );
  row("script bytes loaded by the first screen", (s) => s.scriptBytes);
  console.log("native calls of the last round (ms after navigation start):");
  for (const c of samples[samples.length - 1].calls) {
    console.log(
      `  ${c.name.padEnd(40)} ${c.start.toFixed(1).padStart(7)} -> ${c.end.toFixed(1).padStart(7)}`,
    );
  }
}

await main();
