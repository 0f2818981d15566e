import {
  generateActionItems,
  generateSummary,
} from "../../recordings/api/agentApi";
import type { RecordingInfo } from "../../recordings/model/recordingTypes";
import {
  transcriptToText,
  type TranscriptSegment,
} from "../../recordings/model/transcript";
import {
  NO_STORED_TRANSCRIPT,
  storeNotes,
  type NoteFields,
} from "./storeNotes";

export type RegenerateKind = "summary" | "action-items";

export const REGENERATE_FALLBACKS: Record<RegenerateKind, string> = {
  summary: "Could not regenerate the summary.",
  "action-items": "Could not regenerate the action items.",
};

/** A refusal before any request: nothing to work from, or nowhere to store. */
export function regenerateRefusal(
  segments: readonly TranscriptSegment[],
  record: RecordingInfo,
): string | null {
  if (segments.length === 0) return "There is no transcript to work from.";
  if (!record.transcript_location) return NO_STORED_TRANSCRIPT;
  return null;
}

/** Asks the assistant for new notes and stores what it answered. */
export async function regenerateNotes(
  kind: RegenerateKind,
  record: RecordingInfo,
  segments: readonly TranscriptSegment[],
  language: string | null,
): Promise<void> {
  const text = transcriptToText(segments);
  const answer =
    kind === "summary"
      ? await generateSummary(text, language ?? undefined)
      : {
          action_items: await generateActionItems(text, language ?? undefined),
        };
  const fields: NoteFields = {};
  const summary = "summary" in answer ? answer.summary : undefined;
  if (kind === "summary" && summary) fields.summary = summary;
  if (Array.isArray(answer.action_items) && answer.action_items.length > 0)
    fields.action_items = answer.action_items;
  if (Object.keys(fields).length > 0) await storeNotes(record, fields);
}
