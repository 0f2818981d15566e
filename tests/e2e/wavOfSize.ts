// Test audio of an exact size, for imports and their benchmark.

/** A 16 kHz mono 16-bit WAV of `bytes` bytes in all, with a varying signal. */
export function wavOfSize(bytes: number): Buffer {
  const data = bytes - 44;
  const out = Buffer.alloc(bytes);
  out.write("RIFF", 0);
  out.writeUInt32LE(bytes - 8, 4);
  out.write("WAVEfmt ", 8);
  out.writeUInt32LE(16, 16);
  out.writeUInt16LE(1, 20);
  out.writeUInt16LE(1, 22);
  out.writeUInt32LE(16000, 24);
  out.writeUInt32LE(32000, 28);
  out.writeUInt16LE(2, 32);
  out.writeUInt16LE(16, 34);
  out.write("data", 36);
  out.writeUInt32LE(data, 40);
  for (let i = 44; i + 1 < bytes; i += 2)
    out.writeInt16LE(Math.round(8000 * Math.sin(i / 40)), i);
  return out;
}
