import type { FrameServices } from "./frameServices";
import { useRecordingStore } from "../../recording/store/recordingStore";
import { startRecording } from "../../recording/session/recorder";

/** What the page frame reads of the recording: its status and the start action. */
export const recordingFrameServices: Partial<FrameServices> = {
  useRecordingStatus: () => useRecordingStore((s) => s.status),
  startRecording,
};
