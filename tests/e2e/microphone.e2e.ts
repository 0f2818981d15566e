import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { App, runProcess } from "./harness";
import { analyseTone, samplesOf } from "./toneAnalysis";

interface Stopped {
  frameSizes: number[];
  frames: number;
  maxLevel: number;
  pcm: string;
}

const MIC_SINK = process.env.TN_MIC_SINK ?? "tn_mic_in";
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

async function pactl(...args: string[]): Promise<string> {
  const { code, output } = await runProcess("pactl", args);
  assert.equal(code, 0, output);
  return output;
}

describe("microphone in the web view", () => {
  let app: App;
  let dir: string;
  before(async () => {
    assert.ok(process.env.PULSE_SERVER, "run inside tests/env/test-env.sh");
    dir = mkdtempSync(join(tmpdir(), "tn-e2e-mic-"));
    app = await App.start();
    await app.waitFor("window.__tnPages && window.__tnPages.capture", 20000);
  });
  after(async () => {
    await app
      ?.run(`window.__tnPages.capture.stop(); return null;`)
      .catch(() => undefined);
    await app?.stop();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  test("the page's permission query reads granted for the program's own page", async () => {
    assert.equal(
      await app.run<string>(
        `return await window.__tnPages.capture.permissionState();`,
      ),
      "granted",
    );
  });

  test("a tone played into the microphone arrives as 1600-sample frames at its pitch and level", async () => {
    const tone = join(dir, "tone.wav");
    // 440 Hz at amplitude 0.5, mono, at the microphone sink's rate.
    const made = await runProcess("sox", [
      "-n",
      "-r",
      "48000",
      "-c",
      "1",
      "-b",
      "16",
      tone,
      "synth",
      "2",
      "sine",
      "440",
      "gain",
      "-h",
      "-6.0206",
    ]);
    assert.equal(made.code, 0, made.output);

    const failure = await app.run<unknown>(
      `return await window.__tnPages.capture.start();`,
    );
    assert.equal(
      failure,
      null,
      `capture did not start: ${JSON.stringify(failure)}`,
    );
    await app.waitFor("window.__tnPages.capture.counts().frames >= 3", 10000);
    const played = await runProcess("paplay", [`--device=${MIC_SINK}`, tone]);
    assert.equal(played.code, 0, played.output);
    await sleep(700);
    const stopped = await app.run<Stopped>(
      `return window.__tnPages.capture.stop();`,
    );

    assert.deepEqual(stopped.frameSizes, [1600], "every frame is 1600 samples");
    assert.ok(
      stopped.maxLevel > 0.9,
      `the level meter saw ${stopped.maxLevel}`,
    );
    const report = analyseTone(
      samplesOf(Buffer.from(stopped.pcm, "base64")),
      440,
    );
    assert.ok(
      Math.abs(report.loudSamples - 32000) <= 1600,
      `the loud stretch holds ${report.loudSamples} samples, not about 2 s`,
    );
    assert.ok(
      Math.abs(report.frequency - 440) < 2,
      `frequency ${report.frequency.toFixed(2)} Hz`,
    );
    const levelDb = 20 * Math.log10(report.rms / (0.5 / Math.SQRT2));
    assert.ok(Math.abs(levelDb) < 1.5, `level off by ${levelDb.toFixed(2)} dB`);
  });

  test("with no microphone on the audio server the capture fails with NotFoundError", async () => {
    const modules = await pactl("list", "short", "modules");
    const remap = modules
      .split("\n")
      .find(
        (l) =>
          l.includes("module-remap-source") && l.includes("source_name=tn_mic"),
      );
    assert.ok(remap, "the test microphone is loaded");
    await pactl("unload-module", remap.split("\t")[0]!);
    try {
      const failure = await app.run<{ name: string } | null>(
        `return await window.__tnPages.capture.start();`,
      );
      assert.equal(failure?.name, "NotFoundError", JSON.stringify(failure));
    } finally {
      await pactl(
        "load-module",
        "module-remap-source",
        `master=${MIC_SINK}.monitor`,
        "source_name=tn_mic",
        "source_properties=device.description=TN-Microphone",
      );
      await pactl("set-default-source", "tn_mic");
    }
  });
});
