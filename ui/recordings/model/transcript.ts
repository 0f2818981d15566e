/** One stretch of speech. Stored and served transcripts may hold it as an object or as a row. */
export interface TranscriptSegment {
  start?: number;
  end?: number;
  /** Speaker label; absent, null or (on the wire) the empty text when there is none. */
  speaker?: string | null;
  text: string;
}

/** The row form of a segment on the wire: [start, end, speaker, text]. */
export type SegmentRow = [number, number, string, string];

/** The transcript with its meeting notes. */
export interface TranscriptData {
  segments: unknown[];
  summary: string | null;
  action_items: string[] | null;
  summary_en?: string | null;
  action_items_en?: string[] | null;
  original_language?: string | null;
  /** Set on content built from a local file; service answers may carry `is_refined` instead. */
  isRefined?: boolean;
  is_refined?: boolean;
}

export interface RecordingContent {
  audio_url: string | null;
  /**
   * For a recording kept on this computer: its audio file, when it is there. The player makes
   * (and lets go of) the address it plays; the content itself holds no object URL.
   */
  audio_path?: string | null;
  transcript_data: TranscriptData;
}

function isRecordValue(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// An empty speaker label means "no speaker", whichever form the segment came in.
function withoutEmptySpeaker(segment: TranscriptSegment): TranscriptSegment {
  if (segment.speaker !== "") return segment;
  const { speaker: _dropped, ...rest } = segment;
  return rest as TranscriptSegment;
}

function fromRow(row: unknown[]): TranscriptSegment {
  const segment: TranscriptSegment = {
    text: typeof row[3] === "string" ? row[3] : "",
  };
  if (row.length > 0) segment.start = row[0] as number;
  if (row.length > 1) segment.end = row[1] as number;
  if (row.length > 2) segment.speaker = row[2] as string | null;
  return withoutEmptySpeaker(segment);
}

/** Reads a served or stored segment list in either form; one segment per element, order kept. */
export function normalizeSegments(value: unknown): TranscriptSegment[] {
  if (!Array.isArray(value)) return [];
  return value.map((element: unknown): TranscriptSegment => {
    if (Array.isArray(element)) return fromRow(element);
    if (isRecordValue(element) && typeof element.text === "string")
      return withoutEmptySpeaker({
        ...element,
        text: element.text,
      } as TranscriptSegment);
    return { text: "" };
  });
}

/** The row form sent by the save calls: missing times as 0, no speaker as the empty text. */
export function segmentToRow(segment: TranscriptSegment): SegmentRow {
  const speaker = segment.speaker;
  return [
    typeof segment.start === "number" ? segment.start : 0,
    typeof segment.end === "number" ? segment.end : 0,
    speaker === null || speaker === undefined ? "" : String(speaker),
    segment.text,
  ];
}

function hasSpeaker(speaker: unknown): boolean {
  return speaker !== null && speaker !== undefined && speaker !== "";
}

/** One line per segment, "<speaker>: <text>" or the text alone; no final line feed. */
export function transcriptToText(
  segments: readonly TranscriptSegment[],
): string {
  return segments
    .map((segment) =>
      hasSpeaker(segment.speaker)
        ? `${String(segment.speaker)}: ${segment.text}`
        : segment.text,
    )
    .join("\n");
}
