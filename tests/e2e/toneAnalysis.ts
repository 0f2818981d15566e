// Looks at a captured sine tone (16-bit PCM): where it is loud, its frequency and level, and the
// discontinuities (phase jumps, gaps) inside it.

export interface ToneReport {
  /** Samples from the first to the last loud 10 ms block. */
  loudSamples: number;
  /** Frequency by zero crossings over the loud stretch. */
  frequency: number;
  rms: number;
  /** Discontinuities inside the loud stretch (its first and last 20 ms left out). */
  discontinuities: number[];
}

export function samplesOf(pcm: Buffer): Float32Array {
  const out = new Float32Array(pcm.length >> 1);
  for (let i = 0; i < out.length; i++) out[i] = pcm.readInt16LE(2 * i) / 32768;
  return out;
}

/** The loud stretch: 10 ms blocks with an RMS above `threshold`. */
function loudRange(
  x: Float32Array,
  rate: number,
  threshold: number,
): [number, number] | null {
  const block = rate / 100;
  let start = -1;
  let end = -1;
  for (let i = 0; i + block <= x.length; i += block) {
    let sum = 0;
    for (let k = i; k < i + block; k++) sum += x[k]! * x[k]!;
    if (Math.sqrt(sum / block) > threshold) {
      if (start < 0) start = i;
      end = i + block;
    }
  }
  return start < 0 ? null : [start, end];
}

export function analyseTone(
  x: Float32Array,
  frequency: number,
  rate = 16000,
  threshold = 0.05,
): ToneReport {
  const range = loudRange(x, rate, threshold);
  if (!range)
    return { loudSamples: 0, frequency: 0, rms: 0, discontinuities: [] };
  const margin = rate / 50;
  const a = range[0] + margin;
  const b = range[1] - margin;
  let crossings = 0;
  let first = -1;
  let last = -1;
  let energy = 0;
  let peak = 0;
  for (let i = a; i < b; i++) {
    energy += x[i]! * x[i]!;
    peak = Math.max(peak, Math.abs(x[i]!));
    if (i > a && x[i - 1]! < 0 && x[i]! >= 0) {
      const t = i - 1 + x[i - 1]! / (x[i - 1]! - x[i]!);
      if (first < 0) first = t;
      last = t;
      crossings++;
    }
  }
  // A sine obeys x[i] = 2cos(w)x[i-1] - x[i-2]; a jump leaves a large residual.
  const c2 = 2 * Math.cos((2 * Math.PI * frequency) / rate);
  const discontinuities: number[] = [];
  let previous = -Infinity;
  for (let i = a + 2; i < b; i++) {
    const residual = Math.abs(x[i]! - c2 * x[i - 1]! + x[i - 2]!);
    if (residual > 0.05 * peak) {
      if (i - previous > 64) discontinuities.push(i);
      previous = i;
    }
  }
  return {
    loudSamples: range[1] - range[0],
    frequency: crossings > 1 ? ((crossings - 1) * rate) / (last - first) : 0,
    rms: b > a ? Math.sqrt(energy / (b - a)) : 0,
    discontinuities,
  };
}
