// Whole-program figures of a recording: sound played -> its frame on the live socket, CPU of the
// program and its web processes while recording (48 kHz stereo system audio plus the microphone),
// memory growth per recorded minute, and the stop-time on-device pass over 10 minutes.
// Run inside the test environment, with pages built for the stand-in's port:
//   bash tests/env/test-env.sh node --import tsx bench/recording/recorder.bench.ts [cpu-seconds]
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

const MIC_SINK = process.env.TN_MIC_SINK ?? "tn_mic_in";
const SPEAKERS = "tn_speakers";
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const TICKS = Number(
  execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).trim(),
);

function stats(values: number[]): string {
  const s = [...values].sort((a, b) => a - b);
  const at = (q: number) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return `median ${at(0.5).toFixed(1)}  p95 ${at(0.95).toFixed(1)}  min ${s[0].toFixed(1)}  max ${s[s.length - 1].toFixed(1)}  (n=${s.length})`;
}

function descendants(pid: number): number[] {
  let listing = "";
  try {
    listing = execFileSync("ps", ["-o", "pid=", "--ppid", String(pid)], {
      encoding: "utf8",
    });
  } catch {
    listing = "";
  }
  const children = listing
    .split("\n")
    .map((l) => Number(l.trim()))
    .filter((n) => n > 0);
  return [pid, ...children.flatMap(descendants)];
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

function processes(): { program: number; web: number[] } {
  const program = Number(
    execFileSync("pgrep", ["-n", "-f", "build/tavronotes --automation"], {
      encoding: "utf8",
    }).trim(),
  );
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
    const run = <T>(body: string, ...args: unknown[]) =>
      app!.run<T>(body, ...args);

    // 1. Sound played -> frame sent.
    const before = (await bed.service.liveConnections()).length;
    await run("await window.__tnRecorder.start(); return null;");
    await sleep(1000);
    const t0 = Date.now();
    const played = await runProcess(
      "paplay",
      [`--device=${MIC_SINK}`, "--latency-msec=10", clicks],
      {},
      60000,
    );
    if (played.code !== 0) throw new Error(played.output);
    await sleep(1000);
    await run("await window.__tnRecorder.stop(); return null;");
    const [connection] = (await bed.service.liveConnections()).slice(before);
    const full = await bed.service.liveConnection(connection.id);
    const samples = new Int16Array(
      full.audio.buffer,
      full.audio.byteOffset,
      full.audio.byteLength >> 1,
    );
    const openedAt = Date.parse(
      (connection as unknown as { startedAt: string }).startedAt,
    );
    const latencies: number[] = [];
    let quietSince = 0;
    for (let i = 0; i < samples.length; i++) {
      if (Math.abs(samples[i]) > 3000 && i - quietSince > 8000) {
        const k = latencies.length;
        const frame = full.frames[Math.floor(i / 1600)];
        const sentAt = openedAt + frame.atMs;
        latencies.push(sentAt - (t0 + 500 + k * 1000));
        quietSince = i;
      }
      if (Math.abs(samples[i]) > 3000) quietSince = i;
    }
    console.log(
      `sound played (paplay launch + offset) -> its frame at the socket (ms): ${stats(latencies)}`,
    );
    await run("await window.__tnRecorder.discard(); return null;");

    // 2. CPU and memory of a running recording with system audio and microphone.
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
      const { program, web } = processes();
      const all = [program, ...web];
      const cpu0 = { program: cpuTicks(program), web: sumOver(web, cpuTicks) };
      const pss0 = sumOver(all, pssKiB);
      const w0 = Date.now();
      await sleep(cpuSeconds * 1000);
      const wall = (Date.now() - w0) / 1000;
      const cpu1 = { program: cpuTicks(program), web: sumOver(web, cpuTicks) };
      const pss1 = sumOver(all, pssKiB);
      const pct = (a: number, b: number) =>
        ((100 * (b - a)) / TICKS / wall).toFixed(1);
      console.log(
        `CPU while recording over ${wall.toFixed(0)} s: program ${pct(cpu0.program, cpu1.program)} %, web processes ${pct(cpu0.web, cpu1.web)} % (of one core)`,
      );
      console.log(
        `memory growth while recording: ${(((pss1 - pss0) / 1024) * (60 / wall)).toFixed(2)} MiB per recorded minute (PSS ${(pss0 / 1024).toFixed(0)} -> ${(pss1 / 1024).toFixed(0)} MiB)`,
      );
      await run("await window.__tnRecorder.discard(); return null;");
    } finally {
      players[0].kill("SIGTERM");
      if (players[1].pid) process.kill(-players[1].pid, "SIGTERM");
    }

    // 3. The stop-time on-device pass over 10 minutes (two pieces), through the controller.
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
  } finally {
    await bed.finish(app);
    await bed.close();
    rmSync(dir, { recursive: true, force: true });
  }
}

await main();
