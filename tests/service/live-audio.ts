// Test audio for the live socket: 16 kHz mono 16-bit little-endian PCM.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const RATE = 16000;

export function tone(
  seconds: number,
  frequency = 440,
  amplitude = 0.5,
): Buffer {
  const n = Math.round(seconds * RATE);
  const out = Buffer.alloc(2 * n);
  for (let i = 0; i < n; i++) {
    out.writeInt16LE(
      Math.round(
        amplitude * 32767 * Math.sin((2 * Math.PI * frequency * i) / RATE),
      ),
      2 * i,
    );
  }
  return out;
}

export function silence(seconds: number): Buffer {
  return Buffer.alloc(2 * Math.round(seconds * RATE));
}

/** Spoken English from espeak-ng, resampled to 16 kHz with sox. */
export function speech(text: string): Buffer {
  const dir = mkdtempSync(join(tmpdir(), "tn-live-speech-"));
  try {
    const wav = join(dir, "speech.wav");
    const raw = join(dir, "speech.raw");
    execFileSync("espeak-ng", ["-w", wav, text]);
    execFileSync("sox", [
      wav,
      "-r",
      String(RATE),
      "-c",
      "1",
      "-b",
      "16",
      "-e",
      "signed",
      "-L",
      raw,
    ]);
    return readFileSync(raw);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** Cuts audio into 3200-byte frames (the last may be shorter). */
export function frames(audio: Buffer, size = 3200): Buffer[] {
  const out: Buffer[] = [];
  for (let i = 0; i < audio.length; i += size)
    out.push(audio.subarray(i, i + size));
  return out;
}
