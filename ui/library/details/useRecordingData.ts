import { useQuery } from "@tanstack/react-query";
import { fetchRecordingContent } from "../../recordings/api/recordingContent";
import { fetchRecording } from "../../recordings/api/recordingsApi";
import type { RecordingInfo } from "../../recordings/model/recordingTypes";
import { queryKeys } from "../../session/api/queryClient";
import { pendingEntryToRecording } from "../../recordings/pendingSync/pendingRows";
import { findPendingEntry } from "../../recordings/pendingSync/pendingSyncStore";
import { ownLocalTranscriptFile } from "./storeNotes";

/** The record, read from the service, or from the pending-sync queue when the service has none. */
export async function fetchRecordingOrPending(
  id: string,
): Promise<RecordingInfo> {
  try {
    return await fetchRecording(id);
  } catch (error) {
    const entry = findPendingEntry(id);
    if (entry) return pendingEntryToRecording(entry);
    throw error;
  }
}

/** The record, whether its local files are here, and its content, in that order. */
export function useRecordingData(id: string) {
  const record = useQuery({
    queryKey: [queryKeys.recording, id],
    queryFn: () => fetchRecordingOrPending(id),
    enabled: id !== "",
  });
  const data = record.data;
  const isLocal = data?.file_location === "local";
  const available = useQuery({
    queryKey: [
      queryKeys.recordingLocalAvailable,
      id,
      data?.file_location,
      data?.transcript_location,
    ],
    queryFn: async () =>
      data !== undefined && (await ownLocalTranscriptFile(data)) !== null,
    enabled: isLocal,
  });
  const content = useQuery({
    queryKey: [queryKeys.recordingContent, id, data?.file_location],
    queryFn: () => fetchRecordingContent(data!),
    enabled: data !== undefined,
  });
  return { record, available, content };
}
