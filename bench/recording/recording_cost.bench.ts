// What a recording costs, per process and per thread, beside a bare WebKitGTK page doing the same
// capture work (built here from bare_page/), and what saving a long recording costs.
// Pink noise goes into the test microphone and a tone into the speakers; CPU is the time of our
// own processes only (from /proc), so other load on the machine shows as noise, not as cost:
// repeat when the machine is busy. Run inside the test environment (in its own network namespace,
// as the end-to-end tests), with pages built for the stand-in's port:
//   bash tests/env/test-env.sh node --import tsx bench/recording/recording_cost.bench.ts \
//     [window-seconds] [repeats] [program|bare|save ...]
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { WebSocketServer } from "ws";
import { App, ROOT } from "../../tests/e2e/harness";
import { PagesTestBed, click, go } from "../../tests/e2e/pagesSupport";
import { SEED_EMAILS } from "../../tests/service/state/seeds";
import { programOf } from "../processTree";
import { measureSaves } from "./saveCost";
import {
  measureCpu,
  processTable,
  threadTable,
  type CpuWindow,
} from "./threadCpu";

const MIC_SINK = process.env.TN_MIC_SINK ?? "tn_mic_in";
const SPEAKERS = "tn_speakers";
const HANDOVER =
  "Hide the app and show only a small floating control bar — handy mid-meeting or on a screen share";
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** The mean of each figure over `windows` (several windows of one state). */
function mean(windows: CpuWindow[]): CpuWindow {
  const avg = (maps: Map<string, number>[]) => {
    const out = new Map<string, number>();
    for (const m of maps)
      for (const [k, v] of m) out.set(k, (out.get(k) ?? 0) + v / maps.length);
    return out;
  };
  return {
    seconds: windows.reduce((a, w) => a + w.seconds, 0),
    byProcess: avg(windows.map((w) => w.byProcess)),
    byThread: avg(windows.map((w) => w.byThread)),
    total: windows.reduce((a, w) => a + w.total, 0) / windows.length,
  };
}

async function repeated(
  label: string,
  repeats: number,
  measure: () => Promise<CpuWindow>,
): Promise<CpuWindow> {
  const windows: CpuWindow[] = [];
  for (let i = 0; i < repeats; i++) windows.push(await measure());
  console.log(
    `${label}: ${windows.map((w) => w.total.toFixed(1)).join(", ")} % of one core`,
  );
  return mean(windows);
}

async function programStates(
  seconds: number,
  repeats: number,
): Promise<[string, CpuWindow][]> {
  const bed = new PagesTestBed();
  await bed.useStandIn();
  let app: App | undefined;
  const rows: [string, CpuWindow][] = [];
  try {
    app = await bed.startApp();
    await bed.storeSessionAndReload(app, SEED_EMAILS.individual);
    await app.waitFor("window.__tnRecorder", 20000);
    const program = programOf(app);
    await go(app, "/");
    await sleep(3000);
    rows.push([
      "Home at rest",
      await repeated("Home at rest", repeats, () =>
        measureCpu(program, seconds),
      ),
    ]);

    await click(app, "button", "Start Recording");
    await app.waitFor(
      "window.__tnRecorder.state().status === 'recording'",
      30000,
    );
    await sleep(5000);
    rows.push([
      "recording, recording screen shown",
      await repeated("recording, recording screen shown", repeats, () =>
        measureCpu(program, seconds),
      ),
    ]);

    await click(app, "button", HANDOVER);
    await app
      .waitFor("document.visibilityState === 'hidden'", 10000)
      .catch(() => console.log("(the main page did not report itself hidden)"));
    await sleep(3000);
    rows.push([
      "recording, handed over to the floating widget",
      await repeated(
        "recording, handed over to the floating widget",
        repeats,
        () => measureCpu(program, seconds),
      ),
    ]);
    await app.run("await window.__tnRecorder.discard(); return null;");
  } finally {
    await bed.finish(app);
    await bed.close();
  }
  return rows;
}

/** The bare page, built by CMake's target of this folder, against a local WebSocket sink. */
async function barePage(
  seconds: number,
  repeats: number,
): Promise<[string, CpuWindow]> {
  execFileSync(
    "cmake",
    ["--build", join(ROOT, "build"), "--target", "tn_bench_bare_capture_page"],
    { stdio: "ignore" },
  );
  const server = new WebSocketServer({ host: "127.0.0.1", port: 0 });
  await new Promise((r) => server.once("listening", r));
  let frames = 0;
  server.on("connection", (socket) => socket.on("message", () => frames++));
  const port = (server.address() as { port: number }).port;
  let page: ChildProcess | undefined;
  try {
    page = spawn(
      join(ROOT, "build/bench/recording/tn_bench_bare_capture_page"),
      [
        join(ROOT, "bench/recording/bare_page"),
        join(ROOT, "ui/public/pcm-worklet-processor.js"),
        String(port),
      ],
      { stdio: ["ignore", "pipe", "inherit"] },
    );
    const deadline = Date.now() + 30000;
    while (frames < 20 && Date.now() < deadline) await sleep(200);
    if (frames < 20) throw new Error("the bare page sent no frames");
    await sleep(3000);
    const before = frames;
    const t0 = Date.now();
    const window = await repeated("bare page", repeats, () =>
      measureCpu(page!.pid!, seconds),
    );
    const rate = ((frames - before) * 1000) / (Date.now() - t0);
    console.log(`bare page: ${rate.toFixed(1)} frames of 3200 bytes a second`);
    return ["bare WebKitGTK page, same capture work", window];
  } finally {
    page?.kill("SIGTERM");
    server.close();
  }
}

async function main(): Promise<void> {
  const seconds = Number(process.argv[2] ?? 20);
  const repeats = Number(process.argv[3] ?? 1);
  const sections = new Set(
    process.argv.length > 4
      ? process.argv.slice(4)
      : ["program", "bare", "save"],
  );
  const dir = mkdtempSync(join(tmpdir(), "tn-bench-cost-"));
  const noise = join(dir, "pink.wav");
  const tone = join(dir, "tone.wav");
  execFileSync("sox", [
    "-n",
    "-r",
    "48000",
    "-c",
    "1",
    "-b",
    "16",
    noise,
    "synth",
    "30",
    "pinknoise",
    "gain",
    "-12",
  ]);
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
    "30",
    "sine",
    "440",
    "gain",
    "-12",
  ]);
  const loop = (device: string, file: string) =>
    spawn(
      "bash",
      ["-c", `while true; do paplay --device=${device} ${file}; done`],
      {
        stdio: "ignore",
        detached: true,
      },
    );
  const players = [loop(MIC_SINK, noise), loop(SPEAKERS, tone)];
  const rows: [string, CpuWindow][] = [];
  try {
    if (sections.has("program"))
      rows.push(...(await programStates(seconds, repeats)));
    if (sections.has("bare")) rows.push(await barePage(seconds, repeats));
  } finally {
    for (const p of players) if (p.pid) process.kill(-p.pid, "SIGTERM");
    rmSync(dir, { recursive: true, force: true });
  }
  if (rows.length > 0) {
    console.log(
      `\nCPU over ${seconds} s windows (${repeats} each), % of one core:\n`,
    );
    console.log(processTable(rows));
    console.log("\nPer thread (threads of one name summed):\n");
    console.log(threadTable(rows));
  }
  if (sections.has("save")) await measureSaves();
}

await main();
