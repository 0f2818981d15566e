import type { RecordingStatus } from "./recordingStatus";

export const MAIN_WINDOW_LABEL = "main";
export const FLOATER_WINDOW_LABEL = "floater";

export const RECORDING_STATE_EVENT = "recording://state";
export const RECORDING_COMMAND_EVENT = "recording://command";

export interface RecordingStatePayload {
  status: RecordingStatus;
  durationSeconds: number;
}

export type RecordingCommandAction =
  "start" | "pause" | "resume" | "stop" | "discard" | "quit";

export interface RecordingCommandPayload {
  action: RecordingCommandAction;
}
