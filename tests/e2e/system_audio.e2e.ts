import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { App, runProcess } from "./harness";

interface CaptureSummary {
  sizes: number[];
  chunks: number;
  loudSamples: number;
  frequency: number;
  rms: number;
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Record streams this program holds on the PulseAudio server. */
async function ourRecordStreams(): Promise<number> {
  const { output } = await runProcess("pactl", ["list", "source-outputs"]);
  return output.split('application.name = "TavroNotes"').length - 1;
}

describe("system-audio capture", () => {
  let app: App;
  let dir: string;
  before(async () => {
    assert.ok(
      process.env.PULSE_SERVER,
      "PULSE_SERVER is not set: run inside tests/env/test-env.sh",
    );
    dir = mkdtempSync(join(tmpdir(), "tn-e2e-sa-"));
    app = await App.start();
  });
  after(async () => {
    await app?.stop();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  test("a played tone reaches the page as 16 kHz float chunks", async () => {
    const tone = join(dir, "tone.wav");
    const made = await runProcess("sox", [
      "-n",
      "-r",
      "48000",
      "-c",
      "2",
      "-b",
      "16",
      tone,
      "synth",
      "1.5",
      "sine",
      "440",
      "gain",
      "-h",
      "-6.0206",
    ]);
    assert.equal(made.code, 0, made.output);

    const rate = await app.run<number>(`
      window.__sa = { chunks: [] };
      window.__sa.channel = new window.__tn.Channel((m) => window.__sa.chunks.push(m));
      return await window.__tn.invoke("system_audio_start", { onChunk: window.__sa.channel });`);
    assert.equal(rate, 48000, "the answer is the device's rate, not 16000");

    const played = await runProcess("paplay", [tone]);
    assert.equal(played.code, 0, played.output);
    await sleep(600);

    const summary = await app.run<CaptureSummary>(`
      const chunks = window.__sa.chunks;
      const sizes = [...new Set(chunks.map((c) => c.byteLength))];
      const samples = [];
      for (const c of chunks) {
        const view = new DataView(c.buffer, c.byteOffset, c.byteLength);
        for (let i = 0; i + 4 <= c.byteLength; i += 4) samples.push(view.getFloat32(i, true));
      }
      // The loud stretch: 10 ms blocks above -20 dBFS RMS.
      let start = -1, end = -1;
      for (let i = 0; i + 160 <= samples.length; i += 160) {
        let sum = 0;
        for (let k = i; k < i + 160; k++) sum += samples[k] * samples[k];
        if (Math.sqrt(sum / 160) > 0.1) { if (start < 0) start = i; end = i + 160; }
      }
      const loud = start < 0 ? [] : samples.slice(start + 800, end - 800);
      let first = -1, last = -1, crossings = 0, energy = 0;
      for (let i = 1; i < loud.length; i++) {
        if (loud[i - 1] < 0 && loud[i] >= 0) {
          const t = i - 1 + loud[i - 1] / (loud[i - 1] - loud[i]);
          if (first < 0) first = t;
          last = t;
          crossings++;
        }
      }
      for (const v of loud) energy += v * v;
      return {
        sizes,
        chunks: chunks.length,
        loudSamples: loud.length,
        frequency: crossings > 1 ? ((crossings - 1) * 16000) / (last - first) : 0,
        rms: loud.length ? Math.sqrt(energy / loud.length) : 0,
      };`);

    assert.deepEqual(
      summary.sizes,
      [6400],
      "every chunk is 1600 float32 samples",
    );
    assert.ok(
      summary.loudSamples > 16000,
      `only ${summary.loudSamples} samples of the tone came back`,
    );
    assert.ok(
      Math.abs(summary.frequency - 440) < 1,
      `frequency ${summary.frequency}`,
    );
    const levelDb = 20 * Math.log10(summary.rms / (0.5 / Math.SQRT2));
    assert.ok(Math.abs(levelDb) < 0.2, `level off by ${levelDb.toFixed(2)} dB`);

    assert.equal(
      await app.run(
        `return await window.__tn.invoke("system_audio_stop", {});`,
      ),
      null,
    );
    assert.equal(await ourRecordStreams(), 0);
  });

  test("a page that goes away stops its capture", async () => {
    await app.run(`
      const channel = new window.__tn.Channel(() => {});
      return await window.__tn.invoke("system_audio_start", { onChunk: channel });`);
    assert.equal(await ourRecordStreams(), 1);
    await app.driver.navigate().refresh();
    await app.waitFor("window.__tn", 20000);
    let streams = 1;
    for (let i = 0; i < 40 && streams > 0; i++) {
      await sleep(100);
      streams = await ourRecordStreams();
    }
    assert.equal(streams, 0, "the record stream outlived its page");
    assert.equal(
      await app.run(
        `return await window.__tn.invoke("system_audio_stop", {});`,
      ),
      null,
    );
  });
});
