import type { RecordingStatus } from "../../common/windows/recordingStatus";

export type { RecordingStatus };

/** One piece of the transcript, times in seconds from the start of the recording. */
export interface TranscriptSegment {
  text: string;
  start?: number;
  end?: number;
}

/** A photo taken during the session; the store owns its preview URL. */
export interface SessionAttachment {
  id: string;
  fileName: string;
  contentType: string;
  bytes: Uint8Array;
  timestampSec: number;
  previewUrl: string;
}

/** A background save that failed, shown on Home until dismissed. */
export interface SaveFailure {
  recordingName: string;
  message: string;
}
