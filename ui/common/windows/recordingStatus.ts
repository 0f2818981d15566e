/** The recording's phases, as kept by the main window's recording store and shown by the widget. */
export type RecordingStatus =
  | "idle"
  | "connecting"
  | "recording"
  | "paused"
  | "stopping"
  | "reviewing"
  | "finalizing";
