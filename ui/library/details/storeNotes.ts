import { ownLocalPath } from "../../recordings/api/recordingContent";
import { updateTranscriptContent } from "../../recordings/api/recordingsApi";
import type { RecordingInfo } from "../../recordings/model/recordingTypes";
import type { TranscriptSegment } from "../../recordings/model/transcript";
import { localFileExists } from "../../recordings/local/localFolder";
import {
  updateLocalTranscript,
  type LocalTranscriptFile,
} from "../../recordings/local/localTranscript";

export const NO_STORED_TRANSCRIPT =
  "This recording has no stored transcript to update.";

/** Notes to store, by their names in "transcript.json"; absent ones are left alone. */
export interface NoteFields {
  segments?: TranscriptSegment[] | unknown[];
  is_refined?: boolean;
  summary?: string | null;
  action_items?: string[] | null;
  summary_en?: string | null;
  action_items_en?: string[] | null;
  original_language?: string | null;
}

/**
 * The transcript file of a local recording, when it is inside the signed-in user's recordings
 * folder and exists on this computer; else null.
 */
export async function ownLocalTranscriptFile(
  recording: RecordingInfo,
): Promise<string | null> {
  const path = await ownLocalPath(recording.transcript_location);
  return path && (await localFileExists(path)) ? path : null;
}

/**
 * Stores notes where the recording keeps its transcript: merged into its local "transcript.json",
 * or sent to the service with the transcript's reference. Fails when there is no such place.
 */
export async function storeNotes(
  recording: RecordingInfo,
  fields: NoteFields,
): Promise<void> {
  const location = recording.transcript_location;
  if (!location) throw new Error(NO_STORED_TRANSCRIPT);
  if (recording.file_location === "local") {
    const path = await ownLocalTranscriptFile(recording);
    if (!path) throw new Error(NO_STORED_TRANSCRIPT);
    await updateLocalTranscript(path, fields as Partial<LocalTranscriptFile>);
    return;
  }
  const update: Parameters<typeof updateTranscriptContent>[0] = {
    recordingId: String(recording.id),
    transcriptLocation: location,
  };
  if ("summary" in fields) update.summary = fields.summary;
  if ("action_items" in fields) update.actionItems = fields.action_items;
  if ("segments" in fields) update.newSegments = fields.segments;
  if ("is_refined" in fields) update.isRefined = fields.is_refined;
  if ("summary_en" in fields) update.summaryEn = fields.summary_en;
  if ("action_items_en" in fields)
    update.actionItemsEn = fields.action_items_en;
  if ("original_language" in fields)
    update.originalLanguage = fields.original_language;
  await updateTranscriptContent(update);
}
