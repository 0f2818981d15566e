import { useState } from "react";
import { useNavigate } from "react-router-dom";
import { invalidateRecordings } from "../../recordings/api/cache";
import {
  deleteRecording,
  deleteRecordingAudio,
  renameRecording,
  updateTranscriptSpeakers,
} from "../../recordings/api/recordingsApi";
import type {
  RecordingInfo,
  SpeakerMapping,
} from "../../recordings/model/recordingTypes";
import type { TranscriptSegment } from "../../recordings/model/transcript";
import { discardPendingRecording } from "../../recordings/pendingSync/pendingRows";
import { describeError } from "../../session/api/errorText";
import { queryClient, queryKeys } from "../../session/api/queryClient";
import { renameSpeakersLocally } from "./localSpeakers";
import { cancelRefinement } from "./refinementRuns";
import {
  REGENERATE_FALLBACKS,
  regenerateNotes,
  regenerateRefusal,
  type RegenerateKind,
} from "./regenerateNotes";

/** The detail screen's operations on the recording, with their busy flags and error banner. */
export function useDetailActions(
  id: string,
  record: RecordingInfo | undefined,
) {
  const navigate = useNavigate();
  const [banner, setBanner] = useState<string | null>(null);
  const [busy, setBusy] = useState<RegenerateKind | null>(null);
  const [savingSpeakers, setSavingSpeakers] = useState(false);
  const [deletingAudio, setDeletingAudio] = useState(false);
  const [audioDeleted, setAudioDeleted] = useState(false);

  const markStale = () => {
    void queryClient.invalidateQueries({
      queryKey: [queryKeys.recordingContent, id],
    });
    void queryClient.invalidateQueries({ queryKey: [queryKeys.recording, id] });
  };

  const regenerate = async (
    kind: RegenerateKind,
    segments: readonly TranscriptSegment[],
    language: string | null,
  ) => {
    if (!record) return;
    const refusal = regenerateRefusal(segments, record);
    if (refusal) {
      setBanner(refusal);
      return;
    }
    setBusy(kind);
    setBanner(null);
    try {
      await regenerateNotes(kind, record, segments, language);
      markStale();
    } catch (error) {
      setBanner(describeError(error, REGENERATE_FALLBACKS[kind]));
    } finally {
      setBusy(null);
    }
  };

  const renameSpeakers = async (mapping: SpeakerMapping) => {
    const location = record?.transcript_location;
    if (!location || Object.keys(mapping).length === 0) return;
    setSavingSpeakers(true);
    try {
      await updateTranscriptSpeakers(id, location, mapping);
      if (record) await renameSpeakersLocally(record, mapping);
      markStale();
    } catch (error) {
      setBanner(describeError(error, "Could not rename speakers."));
      throw error;
    } finally {
      setSavingSpeakers(false);
    }
  };

  const rename = async (name: string) => {
    await renameRecording(id, name);
    void queryClient.invalidateQueries({ queryKey: [queryKeys.recording, id] });
    void queryClient.invalidateQueries({ queryKey: [queryKeys.recordings] });
  };

  const removeRecording = async () => {
    try {
      if (record?.pending_sync) await discardPendingRecording(id);
      else await deleteRecording(id);
      cancelRefinement(id);
      invalidateRecordings();
      navigate("/history");
    } catch (error) {
      setBanner(describeError(error, "Could not delete the recording."));
    }
  };

  const removeAudio = async (): Promise<boolean> => {
    setDeletingAudio(true);
    try {
      await deleteRecordingAudio(id);
      setAudioDeleted(true);
      markStale();
      return true;
    } catch (error) {
      setBanner(
        describeError(
          error,
          "The audio file could not be deleted. Please try again.",
        ),
      );
      return false;
    } finally {
      setDeletingAudio(false);
    }
  };

  return {
    banner,
    setBanner,
    busy,
    savingSpeakers,
    deletingAudio,
    audioDeleted,
    regenerate: (...args: Parameters<typeof regenerate>) =>
      void regenerate(...args),
    renameSpeakers,
    rename,
    removeRecording,
    removeAudio,
  };
}
