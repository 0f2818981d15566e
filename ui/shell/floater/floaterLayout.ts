import type { RecordingStatus } from "../../common/windows/recordingStatus";

/** Statuses in which the widget shows the running recording. */
export const FLOATER_ACTIVE_STATUSES: ReadonlySet<RecordingStatus> = new Set([
  "connecting",
  "recording",
  "paused",
  "stopping",
]);

export const FLOATER_ACTIVE_SIZE = { width: 240, height: 80 } as const;
export const FLOATER_IDLE_SIZE = { width: 190, height: 48 } as const;

export const DISCARD_CONFIRM_MS = 3000;

export function isFloaterActive(status: RecordingStatus): boolean {
  return FLOATER_ACTIVE_STATUSES.has(status);
}

/** The widget's window size in logical pixels for a status. */
export function floaterSizeFor(status: RecordingStatus): {
  width: number;
  height: number;
} {
  return isFloaterActive(status) ? FLOATER_ACTIVE_SIZE : FLOATER_IDLE_SIZE;
}

/** The widget's elapsed time: minutes (not padded, not wrapped at 60), a colon, two-digit seconds. */
export function formatFloaterElapsed(seconds: number): string {
  const total = Math.max(0, Math.floor(Number.isFinite(seconds) ? seconds : 0));
  const minutes = Math.floor(total / 60);
  const rest = total % 60;
  return `${minutes}:${String(rest).padStart(2, "0")}`;
}
