// Discontinuities per minute of a steady 440 Hz tone captured from the test microphone through the
// program's page capture (WebKit's getUserMedia → 16 kHz AudioContext → worklet → PCM frames), next
// to parec recording the same source at the same time (outside WebKit).
// Run inside the test environment:
//   bash tests/env/test-env.sh node --import tsx bench/recording/mic_discontinuities.bench.ts [seconds] [variant...]
// Variants: "program" (as shipped), "platform-default" (without the program's 60 ms PulseAudio
// latency), "mic-keepalive" (a silent low-latency stream keeps the microphone's null sink rendering
// in small blocks), "one-sink" (microphone and playback on one sink's clock).
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { App, runProcess } from "../../tests/e2e/harness";
import { analyseTone, samplesOf } from "../../tests/e2e/toneAnalysis";

const MIC_SINK = process.env.TN_MIC_SINK ?? "tn_mic_in";
const MIC_SOURCE = process.env.TN_MIC_SOURCE ?? "tn_mic";
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Phase step (in samples at `rate`) at each discontinuity, from the tone's phase 20 ms either side. */
function jumpSizes(
  x: Float32Array,
  at: number[],
  frequency: number,
  rate: number,
): number[] {
  const w = (2 * Math.PI * frequency) / rate;
  const m = rate / 50;
  const phase = (i0: number): number => {
    let c = 0;
    let s = 0;
    for (let i = i0; i < i0 + m; i++) {
      c += x[i]! * Math.cos(w * i);
      s += x[i]! * Math.sin(w * i);
    }
    return Math.atan2(-s, c);
  };
  return at
    .filter((i) => i - m - 8 >= 0 && i + 8 + m <= x.length)
    .map((i) => {
      const d =
        ((phase(i + 8) - phase(i - m - 8) + 3 * Math.PI) % (2 * Math.PI)) -
        Math.PI;
      return -d / w;
    });
}

/** Runs of at least 8 exact zeros (inserted silence) inside the tone. */
function zeroRuns(x: Float32Array, rate: number): number {
  const r = analyseTone(x, 440, rate);
  if (r.loudSamples === 0) return 0;
  let runs = 0;
  let run = 0;
  let first = -1;
  for (let i = 0; i < x.length; i++)
    if (Math.abs(x[i]!) > 0.05) {
      first = i;
      break;
    }
  for (let i = first; i >= 0 && i < first + r.loudSamples; i++) {
    if (x[i] === 0) run++;
    else {
      if (run >= 8) runs++;
      run = 0;
    }
  }
  return runs;
}

function describe(label: string, x: Float32Array, rate: number): string {
  const r = analyseTone(x, 440, rate);
  const minutes = r.loudSamples / rate / 60;
  const sizes = jumpSizes(x, r.discontinuities, 440, rate).map((s) =>
    ((s / rate) * 1000).toFixed(2),
  );
  return (
    `${label}: ${(r.loudSamples / rate).toFixed(1)} s of tone, ${r.discontinuities.length} discontinuities ` +
    `= ${(r.discontinuities.length / minutes).toFixed(1)} per minute, zero runs ${zeroRuns(x, rate)}; jumps (ms): [${sizes.slice(0, 12).join(", ")}${sizes.length > 12 ? ", …" : ""}]`
  );
}

/** Program environment of each variant. */
const VARIANT_ENV: Record<string, Record<string, string>> = {
  // As shipped: the program asks PulseAudio for 60 ms buffers (src/shell/gtk/capture_latency.h).
  program: {},
  // The platform's own choice (GStreamer's 10 ms fragments): an empty value is ignored by libpulse
  // and kept by the program.
  "platform-default": { PULSE_LATENCY_MSEC: "" },
  "mic-keepalive": {},
  // The microphone is the monitor of the speakers' sink, where the page's audio graph also plays
  // out: capture and rendering share one sink's clock. System-audio capture is stopped so that the
  // tone is not mixed in twice.
  "one-sink": {},
};

async function remapMicrophone(master: string): Promise<void> {
  const modules = (await runProcess("pactl", ["list", "short", "modules"]))
    .output;
  const line = modules
    .split("\n")
    .find(
      (l) =>
        l.includes("module-remap-source") &&
        l.includes(`source_name=${MIC_SOURCE}`),
    );
  if (line) await runProcess("pactl", ["unload-module", line.split("\t")[0]!]);
  await runProcess("pactl", [
    "load-module",
    "module-remap-source",
    `master=${master}`,
    `source_name=${MIC_SOURCE}`,
  ]);
  await runProcess("pactl", ["set-default-source", MIC_SOURCE]);
}

async function run(
  seconds: number,
  variant: string,
  dir: string,
): Promise<void> {
  if (variant === "one-sink") await remapMicrophone("tn_speakers.monitor");
  try {
    await runWith(seconds, variant, dir);
  } finally {
    if (variant === "one-sink") await remapMicrophone(`${MIC_SINK}.monitor`);
  }
}

async function runWith(
  seconds: number,
  variant: string,
  dir: string,
): Promise<void> {
  const app = await App.start({ env: VARIANT_ENV[variant] ?? {} });
  try {
    await app.waitFor("window.__tnPages && window.__tnPages.capture", 20000);
    await measure(app, seconds, variant, dir);
  } finally {
    await app.stop();
  }
}

async function measure(
  app: App,
  seconds: number,
  variant: string,
  dir: string,
): Promise<void> {
  const extra: ChildProcess[] = [];
  if (variant === "mic-keepalive") {
    extra.push(
      spawn(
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
        {
          stdio: "ignore",
        },
      ),
    );
    await sleep(300);
  }
  const tone = join(dir, "tone.wav");
  await runProcess("sox", [
    "-n",
    "-r",
    "48000",
    "-c",
    "1",
    "-b",
    "16",
    tone,
    "synth",
    String(seconds),
    "sine",
    "440",
    "gain",
    "-h",
    "-6.0206",
  ]);
  const parecFile = join(dir, `parec-${variant}.raw`);
  const parec = spawn(
    "sh",
    [
      "-c",
      `exec parec --device=${MIC_SOURCE} --rate=16000 --channels=1 --format=s16le > ${parecFile}`,
    ],
    { stdio: "ignore" },
  );
  const failure = await app.run<unknown>(
    `return await window.__tnPages.capture.start();`,
  );
  if (failure) throw new Error(`capture failed: ${JSON.stringify(failure)}`);
  await app.waitFor("window.__tnPages.capture.counts().frames >= 5", 10000);
  if (variant === "one-sink")
    await app.run(
      `await window.__tn.invoke("system_audio_stop"); return null;`,
    );
  await runProcess(
    "paplay",
    [`--device=${variant === "one-sink" ? "tn_speakers" : MIC_SINK}`, tone],
    {},
    (seconds + 30) * 1000,
  );
  await sleep(500);
  const stopped = await app.run<{ pcm: string }>(
    `return window.__tnPages.capture.stop();`,
  );
  parec.kill("SIGTERM");
  for (const p of extra) p.kill("SIGTERM");
  await sleep(200);
  console.log(`[${variant}]`);
  console.log(
    "  " +
      describe(
        "page capture",
        samplesOf(Buffer.from(stopped.pcm, "base64")),
        16000,
      ),
  );
  console.log(
    "  " +
      describe("parec, same source", samplesOf(readFileSync(parecFile)), 16000),
  );
}

async function main(): Promise<void> {
  const seconds = Number(process.argv[2] ?? 60);
  const variants = process.argv.slice(3).length
    ? process.argv.slice(3)
    : Object.keys(VARIANT_ENV);
  const dir = mkdtempSync(join(tmpdir(), "tn-bench-mic-"));
  try {
    for (const v of variants) {
      console.log(
        `load average: ${readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ")}`,
      );
      await run(seconds, v, dir);
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exit(1);
});
