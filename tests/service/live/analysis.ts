// Deterministic "recognition" of the audio a live connection received: one word per loud
// stretch, "tone" for a steady single frequency, "speech" for anything else.

export const SAMPLE_RATE = 16000;
/** Analysis block: 100 ms. */
export const BLOCK_SAMPLES = 1600;
/** RMS (full scale = 1) above which a block counts as loud: about -40 dBFS. */
export const LOUD_RMS = 0.01;
/** Quiet blocks that end a stretch. */
export const QUIET_BLOCKS_TO_END = 3;
/** An interim result goes out after every this many loud blocks of an open stretch. */
export const INTERIM_EVERY_BLOCKS = 5;
/** Largest spread of the per-block frequency (relative to its median) that still counts as a tone. */
export const TONE_SPREAD = 0.1;

export type StretchKind = "tone" | "speech";

export interface LiveResult {
  transcript: string;
  isFinal: boolean;
  /** Seconds from the connection's first audio sample. */
  start: number;
  duration: number;
}

interface Block {
  rms: number;
  /** Frequency estimate from the zero-crossing count. */
  frequency: number;
}

/** Classifies a stretch from its blocks: a tone keeps one frequency from block to block. */
export function classify(blocks: readonly Block[]): StretchKind {
  // The first and last block of a stretch are usually only partly filled.
  const inner = blocks.length > 2 ? blocks.slice(1, -1) : blocks;
  const f = inner.map((b) => b.frequency).sort((a, b) => a - b);
  const median = f[Math.floor(f.length / 2)] ?? 0;
  if (median <= 0) return "speech";
  return (f[f.length - 1]! - f[0]!) / median <= TONE_SPREAD ? "tone" : "speech";
}

function measure(samples: Int16Array): Block {
  let sum = 0;
  let crossings = 0;
  for (let i = 0; i < samples.length; i++) {
    const v = samples[i]! / 32768;
    sum += v * v;
    if (i > 0 && samples[i - 1]! < 0 !== samples[i]! < 0) crossings++;
  }
  const seconds = samples.length / SAMPLE_RATE;
  return {
    rms: samples.length ? Math.sqrt(sum / samples.length) : 0,
    frequency: seconds > 0 ? crossings / 2 / seconds : 0,
  };
}

/**
 * Consumes PCM16 little-endian bytes in any split and answers results: interim ones while a
 * loud stretch grows, a final one when it ends (or at `flush`).
 */
export class StretchDetector {
  private carry = new Uint8Array(0);
  private blockIndex = 0;
  private stretch: {
    firstBlock: number;
    blocks: Block[];
    lastLoud: number;
  } | null = null;
  private quietRun = 0;

  push(bytes: Uint8Array): LiveResult[] {
    const joined = new Uint8Array(this.carry.length + bytes.length);
    joined.set(this.carry);
    joined.set(bytes, this.carry.length);
    const results: LiveResult[] = [];
    const blockBytes = BLOCK_SAMPLES * 2;
    let offset = 0;
    for (; offset + blockBytes <= joined.length; offset += blockBytes) {
      results.push(...this.block(joined.subarray(offset, offset + blockBytes)));
    }
    this.carry = joined.slice(offset);
    return results;
  }

  /** Ends the open stretch (the audio is over) and answers its final result. */
  flush(): LiveResult[] {
    const results: LiveResult[] = [];
    if (this.carry.length >= 2)
      results.push(
        ...this.block(this.carry.subarray(0, this.carry.length & ~1)),
      );
    this.carry = new Uint8Array(0);
    if (this.stretch) results.push(this.finish());
    return results;
  }

  private block(bytes: Uint8Array): LiveResult[] {
    const samples = new Int16Array(bytes.length / 2);
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    for (let i = 0; i < samples.length; i++)
      samples[i] = view.getInt16(2 * i, true);
    const b = measure(samples);
    const index = this.blockIndex++;
    const loud = b.rms >= LOUD_RMS;
    if (loud) {
      this.quietRun = 0;
      if (!this.stretch)
        this.stretch = { firstBlock: index, blocks: [], lastLoud: index };
      this.stretch.blocks.push(b);
      this.stretch.lastLoud = index;
      if (this.stretch.blocks.length % INTERIM_EVERY_BLOCKS === 0)
        return [this.result(false)];
      return [];
    }
    if (!this.stretch) return [];
    this.quietRun++;
    return this.quietRun >= QUIET_BLOCKS_TO_END ? [this.finish()] : [];
  }

  private result(isFinal: boolean): LiveResult {
    const s = this.stretch!;
    const start = (s.firstBlock * BLOCK_SAMPLES) / SAMPLE_RATE;
    const duration =
      ((s.lastLoud + 1 - s.firstBlock) * BLOCK_SAMPLES) / SAMPLE_RATE;
    return { transcript: classify(s.blocks), isFinal, start, duration };
  }

  private finish(): LiveResult {
    const r = this.result(true);
    this.stretch = null;
    this.quietRun = 0;
    return r;
  }
}
