import type { RecordingInfo } from "../../recordings/model/recordingTypes";
import {
  normalizeSegments,
  type RecordingContent,
  type TranscriptSegment,
} from "../../recordings/model/transcript";
import {
  actionItemsNoneFound,
  cleanActionItems,
  cleanSummary,
} from "../cards/placeholders";
import { distinctSpeakers } from "../recordings/speakers";

export interface DetailValues {
  segments: TranscriptSegment[];
  summary: string | null;
  actionItems: string[];
  speakers: string[];
  refined: boolean;
  noneFound: boolean;
  contentLanguage: string | null;
  needsTranslation: boolean;
}

const text = (value: unknown): string | null =>
  typeof value === "string" ? value : null;

export function contentLanguageOf(
  content: RecordingContent | undefined,
  record: RecordingInfo | undefined,
): string | null {
  return (
    text(content?.transcript_data?.original_language) ??
    text(record?.original_language) ??
    text(record?.language)
  );
}

export function needsTranslation(language: string | null): boolean {
  const name = (language ?? "").trim().toLowerCase();
  return name !== "" && name !== "english" && name !== "en";
}

/** What the detail screen shows, worked out from the record and its content. */
export function deriveDetail(
  content: RecordingContent | undefined,
  record: RecordingInfo | undefined,
): DetailValues {
  const data = content?.transcript_data;
  const segments = normalizeSegments(data?.segments);
  const summary = cleanSummary(data?.summary);
  const items = Array.isArray(data?.action_items)
    ? data.action_items.filter(
        (item): item is string => typeof item === "string",
      )
    : null;
  const actionItems = cleanActionItems(items) ?? [];
  const speakers = distinctSpeakers(segments);
  const contentLanguage = contentLanguageOf(content, record);
  return {
    segments,
    summary,
    actionItems,
    speakers,
    refined:
      data?.isRefined === true ||
      data?.is_refined === true ||
      speakers.length > 1,
    noneFound: actionItemsNoneFound(actionItems, summary),
    contentLanguage,
    needsTranslation: needsTranslation(contentLanguage),
  };
}
