/** The parts of a transcript segment that the transcript card draws. */
export interface SegmentLike {
  start?: number | null;
  end?: number | null;
  speaker?: unknown;
  text: string;
}

/** Consecutive segments of one speaker drawn as one entry. */
export interface MergedEntry {
  start: number | null;
  end: number | null;
  speaker: string | null;
  text: string;
}

function speakerText(speaker: unknown): string | null {
  return speaker === undefined || speaker === null ? null : String(speaker);
}

function timeOf(value: unknown): number | null {
  return typeof value === "number" ? value : null;
}

/** Joins each segment to the entry before it when both name the same speaker. */
export function mergeSpeakerRuns(
  segments: readonly SegmentLike[],
): MergedEntry[] {
  const entries: MergedEntry[] = [];
  for (const segment of segments) {
    const speaker = speakerText(segment.speaker);
    const previous = entries[entries.length - 1];
    if (speaker !== null && previous && previous.speaker === speaker) {
      previous.text = `${previous.text} ${segment.text}`.trim();
      const end = timeOf(segment.end);
      if (end !== null) previous.end = end;
      continue;
    }
    entries.push({
      start: timeOf(segment.start),
      end: timeOf(segment.end),
      speaker,
      text: segment.text,
    });
  }
  return entries;
}

/** The first `limit` characters, trimmed, with "..." when the text was longer. */
export function previewText(text: string, limit = 150): string {
  const cut = text.slice(0, limit).trim();
  return text.length > limit ? `${cut}...` : cut;
}
