import type { TranscriptSegment } from "../store/recordingTypes";

export const SAMPLES_PER_SECOND = 16_000;
export const MIN_PASS_SAMPLES = 32_000;
export const MIN_STOP_RANGE_SAMPLES = 16_000;
export const PIECE_SAMPLES = 4_800_000;
export const CUT_WINDOW_SAMPLES = 80_000;
export const QUIET_BLOCK_SAMPLES = 3_200;

/** Sample indices of the recording, `end` exclusive. */
export interface SampleRange {
  start: number;
  end: number;
}

/** Adds [first, end) to the list, growing the last range when it ends exactly at `first`. */
export function markUnsent(
  ranges: SampleRange[],
  first: number,
  end: number,
): void {
  const last = ranges[ranges.length - 1];
  if (last && last.end === first) last.end = end;
  else ranges.push({ start: first, end });
}

/** The audio of [start, end) as views into the recorded frames, in order, without copying. */
export function sliceSamples(
  chunks: readonly Int16Array[],
  start: number,
  end: number,
): Int16Array[] {
  const views: Int16Array[] = [];
  let at = 0;
  for (const chunk of chunks) {
    const chunkStart = at;
    const chunkEnd = at + chunk.length;
    at = chunkEnd;
    if (chunkEnd <= start) continue;
    if (chunkStart >= end) break;
    views.push(
      chunk.subarray(
        Math.max(start, chunkStart) - chunkStart,
        Math.min(end, chunkEnd) - chunkStart,
      ),
    );
  }
  return views;
}

/** Offset of the block with the least energy; the earliest wins a tie. */
export function findQuietestBlock(
  arrays: readonly Int16Array[],
  blockLength: number,
): number {
  const total = arrays.reduce((n, a) => n + a.length, 0);
  if (total <= blockLength) return 0;
  const joined = new Int16Array(total);
  let at = 0;
  for (const a of arrays) {
    joined.set(a, at);
    at += a.length;
  }
  let best = 0;
  let bestEnergy = Infinity;
  for (let offset = 0; offset + blockLength <= total; offset += blockLength) {
    let energy = 0;
    for (let i = offset; i < offset + blockLength; i++) {
      energy += joined[i] * joined[i];
    }
    if (energy < bestEnergy) {
      bestEnergy = energy;
      best = offset;
    }
  }
  return best;
}

/** Cuts a range into pieces of about five minutes at the quietest 0.2 s near each cut. */
export function splitRangeAtQuietPoints(
  range: SampleRange,
  slice: (start: number, end: number) => Int16Array[],
): SampleRange[] {
  const pieces: SampleRange[] = [];
  let s = range.start;
  while (range.end - s > PIECE_SAMPLES + CUT_WINDOW_SAMPLES) {
    const c = s + PIECE_SAMPLES;
    const cut =
      c -
      CUT_WINDOW_SAMPLES +
      findQuietestBlock(
        slice(c - CUT_WINDOW_SAMPLES, c + CUT_WINDOW_SAMPLES),
        QUIET_BLOCK_SAMPLES,
      );
    pieces.push({ start: s, end: cut });
    s = cut;
  }
  pieces.push({ start: s, end: range.end });
  return pieces;
}

function startOf(segment: TranscriptSegment): number {
  return segment.start ?? 0;
}

/**
 * The transcript after the stop-time pass: live segments, plus pass segments that lie in a piece
 * that failed, plus the new segments, in time order (a stable sort keeps equal starts in place).
 */
export function mergeStopTimeSegments(
  current: readonly TranscriptSegment[],
  passSegments: ReadonlySet<TranscriptSegment>,
  failedPieces: readonly SampleRange[],
  fresh: readonly TranscriptSegment[],
): TranscriptSegment[] {
  const inFailedPiece = (segment: TranscriptSegment) => {
    const sample = startOf(segment) * SAMPLES_PER_SECOND;
    return failedPieces.some((p) => sample >= p.start && sample < p.end);
  };
  const kept = current.filter((s) => !passSegments.has(s) || inFailedPiece(s));
  return [...kept, ...fresh].sort((a, b) => startOf(a) - startOf(b));
}

/** The caption under "Processing..." for piece `index` (from 0) of `count`. */
export function processingCaption(index: number, count: number): string {
  return count === 1
    ? "Transcribing on this device…"
    : `Transcribing on this device… (${index + 1}/${count})`;
}
