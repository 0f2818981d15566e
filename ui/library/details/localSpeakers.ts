import type {
  RecordingInfo,
  SpeakerMapping,
} from "../../recordings/model/recordingTypes";
import { normalizeSegments } from "../../recordings/model/transcript";
import {
  readLocalTranscript,
  updateLocalTranscript,
} from "../../recordings/local/localTranscript";
import { ownLocalTranscriptFile } from "./storeNotes";

/**
 * Applies renamed speakers to a local recording's "transcript.json", which is where its content is
 * read from; the service keeps only the recording's registration.
 */
export async function renameSpeakersLocally(
  record: RecordingInfo,
  mapping: SpeakerMapping,
): Promise<void> {
  if (record.file_location !== "local") return;
  const path = await ownLocalTranscriptFile(record);
  if (!path) return;
  const file = await readLocalTranscript(path);
  const segments = normalizeSegments(file?.segments).map((segment) =>
    typeof segment.speaker === "string" && segment.speaker in mapping
      ? { ...segment, speaker: mapping[segment.speaker] }
      : segment,
  );
  await updateLocalTranscript(path, { segments });
}
