/** The recording's phases, as kept by the main window's recording store. */
export type RecordingStatus =
  | "idle"
  | "connecting"
  | "recording"
  | "paused"
  | "stopping"
  | "reviewing"
  | "finalizing";

/** While the recording is in one of these, the main window stays on "/recording". */
export const ACTIVE_RECORDING_STATUSES: ReadonlySet<string> = new Set([
  "connecting",
  "recording",
  "paused",
  "stopping",
  "reviewing",
  "finalizing",
]);

/** Paths the main window may show during a recording. */
export const RECORDING_REDIRECT_EXEMPT_PATHS: ReadonlySet<string> = new Set([
  "/recording",
  "/contact-us",
]);
