// Whole-program figures of a recording: sound played -> its frame on the live socket, CPU of the
// program and its web processes while recording (48 kHz stereo system audio plus the microphone),
// memory growth per recorded minute, and the stop-time on-device pass over 10 minutes.
// Run inside the test environment, with pages built for the stand-in's port:
//   bash tests/env/test-env.sh node --import tsx bench/recording/recorder.bench.ts [cpu-seconds] [latency|cpu|pass ...]
import { execFileSync, spawn } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { App, ROOT, runProcess } from "../../tests/e2e/harness";
import { PagesTestBed } from "../../tests/e2e/pagesSupport";
import { SEED_EMAILS } from "../../tests/service/state/seeds";
import { descendants, programOf } from "../processTree";
import { TICKS } from "./threadCpu";

const MIC_SINK = process.env.TN_MIC_SINK ?? "tn_mic_in";
const SPEAKERS = "tn_speakers";
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

function stats(values: number[]): string {
  const s = [...values].sort((a, b) => a - b);
  const at = (q: number) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return `median ${at(0.5).toFixed(1)}  p95 ${at(0.95).toFixed(1)}  min ${s[0].toFixed(1)}  max ${s[s.length - 1].toFixed(1)}  (n=${s.length})`;
}

function cpuTicks(pid: number): number {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8")
    .split(") ")[1]
    .split(" ");
  return Number(fields[11]) + Number(fields[12]); // utime + stime
}

function pssKiB(pid: number): number {
  const text = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
  return Number(/^Pss:\s+(\d+)/m.exec(text)?.[1] ?? 0);
}

/** The program this bench started (a child of its WebKitWebDriver) and its web processes. */
function processes(app: App): { program: number; web: number[] } {
  const program = programOf(app);
  return { program, web: descendants(program).slice(1) };
}

function sumOver(pids: number[], f: (pid: number) => number): number {
  return pids.reduce((n, pid) => {
    try {
      return n + f(pid);
    } catch {
      return n;
    }
  }, 0);
}

/** Plays 20 clicks into `device` during a live recording; answers each click's delay to the socket. */
async function clickLatencies(
  app: App,
  bed: PagesTestBed,
  device: string,
  clicks: string,
): Promise<number[]> {
  const before = (await bed.service.liveConnections()).length;
  await app.run("await window.__tnRecorder.start(); return null;");
  await sleep(1500);
  const t0 = Date.now();
  const played = await runProcess(
    "paplay",
    [`--device=${device}`, "--latency-msec=10", clicks],
    {},
    60000,
  );
  if (played.code !== 0) throw new Error(played.output);
  await sleep(1500);
  await app.run("await window.__tnRecorder.stop(); return null;");
  const [connection] = (await bed.service.liveConnections()).slice(before);
  const full = await bed.service.liveConnection(connection.id);
  await app.run("await window.__tnRecorder.discard(); return null;");
  const samples = new Int16Array(
    full.audio.buffer,
    full.audio.byteOffset,
    full.audio.byteLength >> 1,
  );
  const openedAt = Date.parse(
    (connection as unknown as { startedAt: string }).startedAt,
  );
  const latencies: number[] = [];
  let loudAt = -16000;
  for (let i = 0; i < samples.length; i++) {
    if (Math.abs(samples[i]) < 3000) continue;
    if (i - loudAt > 8000) {
      const sentAt = openedAt + full.frames[Math.floor(i / 1600)].atMs;
      latencies.push(sentAt - (t0 + 500 + latencies.length * 1000));
    }
    loudAt = i;
  }
  return latencies;
}

/** The speech file's samples at 16 kHz (every third sample of the 48 kHz file). */
function speech16k(file: string): number[] {
  const bytes = readFileSync(file);
  const out: number[] = [];
  for (let at = 44; at + 1 < bytes.length; at += 6)
    out.push(bytes.readInt16LE(at));
  return out;
}

async function main(): Promise<void> {
  const cpuSeconds = Number(process.argv[2] ?? 60);
  const sections = new Set(
    process.argv.length > 3
      ? process.argv.slice(3)
      : ["latency", "cpu", "pass"],
  );
  const dir = mkdtempSync(join(tmpdir(), "tn-bench-recording-"));
  mkdirSync(join(dir, "models"));
  execFileSync("python3", [
    join(ROOT, "tests/tools/make_tiny_whisper_model.py"),
    join(dir, "models/ggml-base.en-q5_1.bin"),
  ]);
  // 20 clicks (10 ms of 1 kHz) one second apart, the first after 0.5 s.
  const clicks = join(dir, "clicks.wav");
  const click = join(dir, "click.wav");
  execFileSync("sox", [
    "-n",
    "-r",
    "48000",
    "-c",
    "1",
    "-b",
    "16",
    click,
    "synth",
    "0.01",
    "sine",
    "1000",
    "gain",
    "-2",
    "pad",
    "0",
    "0.99",
  ]);
  execFileSync("sox", [click, clicks, "repeat", "19", "pad", "0.5", "0"]);
  const tone = join(dir, "tone.wav");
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
    String(cpuSeconds + 30),
    "sine",
    "440",
    "gain",
    "-12",
  ]);
  const speechRaw = join(dir, "speech-raw.wav");
  const speech = join(dir, "speech.wav");
  execFileSync("espeak-ng", [
    "-w",
    speechRaw,
    "The budget review covers hiring, travel and the new office. ".repeat(8),
  ]);
  execFileSync("sox", [
    speechRaw,
    "-r",
    "48000",
    "-c",
    "1",
    "-b",
    "16",
    speech,
  ]);

  const bed = new PagesTestBed();
  await bed.useStandIn();
  let app: App | undefined;
  try {
    app = await bed.startApp({ TN_RESOURCE_DIR: dir });
    await bed.storeSessionAndReload(app, SEED_EMAILS.individual);
    await app.waitFor("window.__tnRecorder", 20000);
    await app.driver.manage().setTimeouts({ script: 900000 });
    const run = <T>(body: string, ...args: unknown[]) =>
      app!.run<T>(body, ...args);

    // 1. Sound played -> frame sent, through the system-audio path and through the microphone.
    // An idle null sink renders about 2 s at a time; a silent low-latency stream keeps the test
    // microphone's sink rendering in small blocks, as the test environment does for the speakers.
    if (sections.has("latency")) {
      const micKeepAlive = spawn(
        "pacat",
        [
          "--playback",
          `--device=${MIC_SINK}`,
          "--format=s16le",
          "--rate=48000",
          "--channels=1",
          "--latency-msec=20",
          "/dev/zero",
        ],
        { stdio: "ignore" },
      );
      try {
        for (const [label, device] of [
          ["system audio", SPEAKERS],
          ["microphone", MIC_SINK],
        ] as const) {
          const latencies = await clickLatencies(app, bed, device, clicks);
          console.log(
            `sound played into the ${label} (paplay launch + offset) -> its frame at the socket (ms): ${stats(latencies)}`,
          );
        }
      } finally {
        micKeepAlive.kill("SIGTERM");
      }
    }

    // 2. CPU and memory of a running recording with system audio and microphone.
    if (sections.has("cpu")) {
      const players = [
        spawn("paplay", [`--device=${SPEAKERS}`, tone], { stdio: "ignore" }),
        spawn(
          "bash",
          ["-c", `while true; do paplay --device=${MIC_SINK} ${speech}; done`],
          {
            stdio: "ignore",
            detached: true,
          },
        ),
      ];
      try {
        await run("await window.__tnRecorder.start(); return null;");
        await sleep(5000);
        const { program, web } = processes(app);
        const all = [program, ...web];
        const cpu0 = {
          program: sumOver([program], cpuTicks),
          web: sumOver(web, cpuTicks),
        };
        const w0 = Date.now();
        // PSS every 5 s; the slope of a least-squares line is the growth, so one garbage
        // collection more or less does not decide the figure.
        const points: [number, number][] = [];
        while (Date.now() - w0 < cpuSeconds * 1000) {
          points.push([(Date.now() - w0) / 60000, sumOver(all, pssKiB) / 1024]);
          await sleep(5000);
        }
        const wall = (Date.now() - w0) / 1000;
        const cpu1 = {
          program: sumOver([program], cpuTicks),
          web: sumOver(web, cpuTicks),
        };
        const pct = (a: number, b: number) =>
          ((100 * (b - a)) / TICKS / wall).toFixed(1);
        console.log(
          `CPU while recording over ${wall.toFixed(0)} s: program ${pct(cpu0.program, cpu1.program)} %, web processes ${pct(cpu0.web, cpu1.web)} % (of one core)`,
        );
        const n = points.length;
        const mx = points.reduce((a, [x]) => a + x, 0) / n;
        const my = points.reduce((a, [, y]) => a + y, 0) / n;
        const slope =
          points.reduce((a, [x, y]) => a + (x - mx) * (y - my), 0) /
          points.reduce((a, [x]) => a + (x - mx) ** 2, 0);
        console.log(
          `memory growth while recording (program + web processes, PSS): ${slope.toFixed(2)} MiB per recorded minute (${points[0][1].toFixed(0)} -> ${points[n - 1][1].toFixed(0)} MiB over ${n} samples)`,
        );
        await run("await window.__tnRecorder.discard(); return null;");
      } finally {
        players[0].kill("SIGTERM");
        if (players[1].pid) process.kill(-players[1].pid, "SIGTERM");
      }
    }

    // 3. The stop-time on-device pass over 10 minutes (two pieces), through the controller.
    if (sections.has("pass")) {
      const shipped = join(ROOT, "resources/models/ggml-base.en-q5_1.bin");
      console.log(
        `model: generated tiny model${existsSync(shipped) ? "; the shipped base model is present but not timed here" : "; no real base model on this machine"}`,
      );
      const passMs = await run<number>(
        `
      const speech = new Int16Array(arguments[0]);
      const r = window.__tnRecorder.instance;
      r.cleanup();
      const chunks = [];
      for (let i = 0; i < 6000; i++) {
        const f = new Int16Array(1600);
        const from = (i * 1600) % (speech.length - 1600);
        f.set(speech.subarray(from, from + 1600));
        chunks.push(f);
      }
      r.recordedChunks = chunks;
      r.recordedSamples = 9600000;
      r.unsentRanges = [{ start: 0, end: 9600000 }];
      await window.__tn.invoke("offline_whisper_warmup");
      const t = performance.now();
      await r.transcribeUncoveredAudio({ tailOnly: false });
      const ms = performance.now() - t;
      r.cleanup();
      return ms;`,
        speech16k(speech),
      );
      console.log(
        `stop-time on-device pass, 10 minutes in 2 pieces (tiny model): ${(passMs / 1000).toFixed(1)} s`,
      );
    }
  } finally {
    await bed.finish(app);
    await bed.close();
    rmSync(dir, { recursive: true, force: true });
  }
}

await main();
