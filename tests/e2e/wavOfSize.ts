// Test audio of an exact size, for imports and their benchmark.
import { pcm16WavHeader } from "../service/core/wav";

/** A 16 kHz mono 16-bit WAV of `bytes` bytes in all, with a varying signal. */
export function wavOfSize(bytes: number): Buffer {
  const out = Buffer.alloc(bytes);
  pcm16WavHeader(bytes - 44).copy(out);
  for (let i = 44; i + 1 < bytes; i += 2)
    out.writeInt16LE(Math.round(8000 * Math.sin(i / 40)), i);
  return out;
}
