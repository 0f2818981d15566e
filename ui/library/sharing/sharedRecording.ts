import { isRecord } from "../../session/api/apiErrorBody";
import {
  normalizeSegments,
  type TranscriptSegment,
} from "../../recordings/model/transcript";
import { cleanActionItems, cleanSummary } from "../cards/placeholders";

export interface SharedAttachment {
  id?: string | number;
  url: string;
  file_name?: string | null;
  content_type?: string | null;
  timestamp_sec?: number | null;
}

/** What the shared view shows of one answer of the view call. */
export interface SharedRecording {
  title: string | null;
  sharedBy: string | null;
  createdAt: string | null;
  duration: number | null;
  tags: string[];
  segments: TranscriptSegment[];
  summary: string | null;
  actionItems: string[];
  summaryEn: string | null;
  actionItemsEn: string[] | null;
  audioUrl: string | null;
  attachments: SharedAttachment[];
}

export function parseSharedRecording(answer: unknown): SharedRecording {
  const top = isRecord(answer) ? answer : {};
  const inner = isRecord(top.transcript_data) ? top.transcript_data : {};
  const pick = (key: string): unknown =>
    top[key] !== undefined && top[key] !== null ? top[key] : inner[key];
  const text = (value: unknown) => (typeof value === "string" ? value : null);

  const transcript = Array.isArray(top.transcript)
    ? top.transcript
    : Array.isArray(inner.segments)
      ? inner.segments
      : Array.isArray(inner.transcript)
        ? inner.transcript
        : [];
  const rawTags = top.file_tags;
  const tags = Array.isArray(rawTags)
    ? rawTags.filter((t): t is string => typeof t === "string" && t !== "")
    : typeof rawTags === "string"
      ? rawTags.split(";").filter((t) => t !== "")
      : [];
  const rawItems = pick("action_items");
  const items = Array.isArray(rawItems)
    ? rawItems.filter((i): i is string => typeof i === "string")
    : [];
  const itemsEn = pick("action_items_en");
  const attachments = Array.isArray(top.attachments)
    ? top.attachments.filter(
        (a): a is SharedAttachment =>
          isRecord(a) && typeof a.url === "string" && a.url !== "",
      )
    : [];
  return {
    title: text(top.title),
    sharedBy: text(top.shared_by),
    createdAt: text(top.created_at),
    duration: typeof top.duration === "number" ? top.duration : null,
    tags,
    segments: normalizeSegments(transcript),
    summary: cleanSummary(pick("summary")),
    actionItems: cleanActionItems(items) ?? [],
    summaryEn: text(pick("summary_en")),
    actionItemsEn: Array.isArray(itemsEn)
      ? itemsEn.filter((i): i is string => typeof i === "string")
      : null,
    audioUrl: text(top.audio_streaming_url) || text(top.file_url),
    attachments,
  };
}

/** m:ss with unbounded minutes; a negative or non-numeric value reads "0:00". */
export function sharedTime(seconds: unknown): string {
  if (typeof seconds !== "number" || !Number.isFinite(seconds) || seconds < 0)
    return "0:00";
  const whole = Math.floor(seconds);
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
}

/** The speakers in order of first appearance. */
export function speakersInOrder(
  segments: readonly TranscriptSegment[],
): string[] {
  const seen: string[] = [];
  for (const s of segments) {
    if (s.speaker && !seen.includes(s.speaker)) seen.push(s.speaker);
  }
  return seen;
}

/** The date shown: day, short month and year in the system's locale; "—" when missing; raw text when unreadable. */
export function sharedDateText(value: string | null): string {
  if (!value) return "—";
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return value;
  return date.toLocaleDateString(undefined, {
    day: "numeric",
    month: "short",
    year: "numeric",
  });
}
