import type { FrameServices } from "../../shell/frame/frameServices";
import { useRecordingStore } from "../store/recordingStore";
import { startRecording } from "./recorder";

/** What the page frame reads of the recording: its status and the start action. */
export const recordingFrameServices: Partial<FrameServices> = {
  useRecordingStatus: () => useRecordingStore((s) => s.status),
  startRecording,
};
