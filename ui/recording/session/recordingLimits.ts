import type { UserData } from "../../session/auth/userData";

export const NO_LIMIT_SET_SECONDS = 10800;
export const DEFAULT_LIMIT_SECONDS = 3600;
export const DEFAULT_WARNING_SECONDS = 300;

export const LIMIT_CONTACT_MESSAGE =
  "Hi, I need recordings longer than the current per-recording limit. Please get in touch.";

export interface RecordingLimits {
  maxRecordingSeconds: number;
  warningSeconds: number;
}

function positiveMinutes(raw: unknown): number | null {
  if (raw === null || raw === undefined) return null;
  const minutes = typeof raw === "number" ? raw : Number(raw);
  return Number.isFinite(minutes) && minutes > 0 ? minutes : null;
}

/** The per-recording limit and its warning lead, from the signed-in user's record. */
export function recordingLimitsFor(
  user: UserData | null | undefined,
): RecordingLimits {
  const rawMax = user ? user.max_recording_minutes : undefined;
  const maxMinutes = positiveMinutes(rawMax);
  const maxRecordingSeconds =
    rawMax === null
      ? NO_LIMIT_SET_SECONDS
      : maxMinutes === null
        ? DEFAULT_LIMIT_SECONDS
        : Math.round(maxMinutes * 60);
  const warnMinutes = positiveMinutes(user?.recording_warning_minutes);
  const lead =
    warnMinutes === null
      ? DEFAULT_WARNING_SECONDS
      : Math.round(warnMinutes * 60);
  return {
    maxRecordingSeconds,
    warningSeconds: Math.min(lead, Math.floor(maxRecordingSeconds / 2)),
  };
}

/** "1 hour", "2 hours", "90 minutes", "1 minute": whole hours only when exact. */
export function formatLimitDuration(seconds: number): string {
  const minutes = Math.round(seconds / 60);
  if (minutes >= 60 && minutes % 60 === 0) {
    const hours = minutes / 60;
    return `${hours} hour${hours === 1 ? "" : "s"}`;
  }
  return `${minutes} minute${minutes === 1 ? "" : "s"}`;
}

export function limitWarningText(limits: RecordingLimits): string {
  return `Stopping in ${formatLimitDuration(limits.warningSeconds)} — ${formatLimitDuration(limits.maxRecordingSeconds)} per recording.`;
}

export function limitReachedText(maxRecordingSeconds: number): string {
  return `${formatLimitDuration(maxRecordingSeconds)} per recording reached. Your recording was saved.`;
}

/** "Meeting - Dec 14, 9:55 PM" in the system's locale. */
export function defaultMeetingTitle(
  now: Date = new Date(),
  locale?: string,
): string {
  const when = now.toLocaleString(locale, {
    month: "short",
    day: "numeric",
    hour: "numeric",
    minute: "2-digit",
  });
  return `Meeting - ${when}`;
}
