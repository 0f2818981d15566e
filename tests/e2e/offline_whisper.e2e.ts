import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { App, ROOT } from "./harness";

// The real engine in the real program: a generated random-weight model stands in for the shipped
// one, so answers, times and errors are checked, not the (meaningless) text.
describe("on-device transcription through the page", () => {
  let app: App;
  let resources: string;
  let wav: number[];

  before(async () => {
    resources = mkdtempSync(join(tmpdir(), "tn-e2e-resources-"));
    mkdirSync(join(resources, "models"));
    execFileSync("python3", [
      join(ROOT, "tests/tools/make_tiny_whisper_model.py"),
      join(resources, "models/ggml-base.en-q5_1.bin"),
    ]);
    const raw = join(resources, "speech-raw.wav");
    const speech = join(resources, "speech.wav");
    execFileSync("espeak-ng", [
      "-w",
      raw,
      "The quarterly review starts with the budget and the hiring plan.",
    ]);
    execFileSync("sox", [raw, "-r", "16000", "-c", "1", "-b", "16", speech]);
    wav = [...readFileSync(speech)];
    app = await App.start({ env: { TN_RESOURCE_DIR: resources } });
    // Transcriptions on a busy two-core machine can outlast WebDriver's default 30 s script
    // time-out; each script here ends with the engine's answer.
    await app.driver.manage().setTimeouts({ script: 180000 });
  });

  after(async () => {
    await app?.stop();
    rmSync(resources, { recursive: true, force: true });
  });

  test("status, warm-up and a WAV body with headers", async () => {
    const result = await app.run<{
      before: { available: boolean; loaded: boolean; model_path: string };
      warm: unknown;
      after: { loaded: boolean };
      transcript: {
        text: string;
        segments: { start: number; end: number; text: string }[];
        duration_seconds: number;
      };
      keys: { status: string[]; transcript: string[]; segments: string[][] };
    }>(
      `const [bytes] = arguments;
      const before = await window.__tn.invoke("offline_whisper_status");
      const warm = await window.__tn.invoke("offline_whisper_warmup");
      const after = await window.__tn.invoke("offline_whisper_status");
      const transcript = await window.__tn.invoke("offline_whisper_transcribe", new Uint8Array(bytes),
        { headers: { "x-language": "en", "x-prompt": "Quarterly review" } });
      const keys = { status: Object.keys(before), transcript: Object.keys(transcript),
                     segments: transcript.segments.map((s) => Object.keys(s)) };
      return { before, warm, after, transcript, keys };`,
      wav,
    );
    // Answers list their fields in the records' order (as the page sees them).
    assert.deepEqual(result.keys.status, ["available", "loaded", "model_path"]);
    assert.deepEqual(result.keys.transcript, [
      "text",
      "segments",
      "duration_seconds",
    ]);
    for (const k of result.keys.segments)
      assert.deepEqual(k, ["start", "end", "text"]);
    assert.equal(result.before.available, true);
    assert.equal(result.before.loaded, false);
    assert.match(result.before.model_path, /models\/ggml-base\.en-q5_1\.bin$/);
    assert.equal(result.warm, null);
    assert.equal(result.after.loaded, true);
    const seconds = (wav.length - 44) / 2 / 16000;
    assert.ok(
      Math.abs(result.transcript.duration_seconds - seconds) < 0.05,
      `duration ${result.transcript.duration_seconds}`,
    );
    assert.equal(typeof result.transcript.text, "string");
    for (const s of result.transcript.segments) {
      assert.ok(s.start >= 0 && s.start <= s.end, JSON.stringify(s));
      assert.ok(
        s.start < result.transcript.duration_seconds,
        JSON.stringify(s),
      );
      assert.equal(typeof s.text, "string");
    }
  });

  test("the same bytes as a JSON array of numbers give the same answer", async () => {
    const [raw, array] = await app.run<unknown[]>(
      `const [bytes] = arguments;
      const raw = await window.__tn.invoke("offline_whisper_transcribe", new Uint8Array(bytes));
      const array = await window.__tn.invoke("offline_whisper_transcribe", bytes);
      return [raw, array];`,
      wav,
    );
    assert.deepEqual(array, raw);
  });

  test("a body that is no WAV is refused with the engine's error", async () => {
    const errors = await app.run<string[]>(`
      const out = [];
      for (const body of [{ not: "bytes" }, "text"]) {
        try { await window.__tn.invoke("offline_whisper_transcribe", body); out.push("resolved"); }
        catch (e) { out.push(String(e)); }
      }
      return out;`);
    assert.deepEqual(errors, [
      "expected the WAV bytes as the request body",
      "expected the WAV bytes as the request body",
    ]);
  });
});
