// Sample conversions of the capture path: native chunk bytes to floats, limiting, level, PCM16.

const LIMIT_KNEE = 0.8;
const LIMIT_RANGE = 0.2;

/**
 * Reads a system-audio chunk (float32, little-endian) as floats. Accepts an ArrayBuffer, a byte
 * array or a list of byte values; trailing bytes that do not make a whole float are dropped.
 */
export function chunkToFloats(
  message: ArrayBuffer | Uint8Array | ArrayLike<number>,
): Float32Array {
  let bytes: Uint8Array;
  if (message instanceof ArrayBuffer) bytes = new Uint8Array(message);
  else if (message instanceof Uint8Array) bytes = message;
  else bytes = Uint8Array.from(message as ArrayLike<number>);
  const usable = bytes.length - (bytes.length % 4);
  // A fresh, aligned buffer: the source view may start at any offset.
  const copy = new Uint8Array(usable);
  copy.set(bytes.subarray(0, usable));
  return new Float32Array(copy.buffer);
}

/** Linear up to 0.8 in magnitude, then approaches 1.0 smoothly. */
export function softLimit(x: number): number {
  const a = Math.abs(x);
  if (a <= LIMIT_KNEE) return x;
  return (
    Math.sign(x) *
    (LIMIT_KNEE + LIMIT_RANGE * Math.tanh((a - LIMIT_KNEE) / LIMIT_RANGE))
  );
}

/** Level for the meter: the block's RMS times 6, clamped to 0..1. */
export function levelOf(block: ArrayLike<number>): number {
  if (block.length === 0) return 0;
  let sum = 0;
  for (let i = 0; i < block.length; i++) sum += block[i]! * block[i]!;
  return Math.min(1, Math.max(0, Math.sqrt(sum / block.length) * 6));
}

/** Floats to signed 16-bit: clamped to -1..1, negatives × 32768, others × 32767, truncated. */
export function toPcm16(block: ArrayLike<number>): Int16Array {
  const out = new Int16Array(block.length);
  for (let i = 0; i < block.length; i++) {
    const v = Math.max(-1, Math.min(1, block[i]!));
    out[i] = v < 0 ? v * 32768 : v * 32767;
  }
  return out;
}
