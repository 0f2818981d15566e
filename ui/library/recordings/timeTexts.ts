// How durations and dates of recordings are written.

function wholeSeconds(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) && value > 0
    ? Math.round(value)
    : 0;
}

/**
 * A list row's duration: "<m>m <ss>s", or "<s>s" under a minute. The total is rounded to whole
 * seconds before it is split, so 119.6 s reads "2m 00s" and never "1m 60s".
 */
export function formatRowDuration(seconds: unknown): string {
  const total = wholeSeconds(seconds);
  const minutes = Math.floor(total / 60);
  const rest = total % 60;
  return minutes === 0
    ? `${rest}s`
    : `${minutes}m ${String(rest).padStart(2, "0")}s`;
}

/** A player clock: whole minutes (not limited to 59), a colon and two-digit seconds. */
export function formatClock(seconds: unknown): string {
  const total =
    typeof seconds === "number" && Number.isFinite(seconds) && seconds > 0
      ? Math.floor(seconds)
      : 0;
  return `${Math.floor(total / 60)}:${String(total % 60).padStart(2, "0")}`;
}

function parsedDate(value: string): Date | null {
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

/** A list row's creation date: day, short month and year in the system locale. */
export function formatRowDate(value: string | null | undefined): string {
  if (value === null || value === undefined || value === "") return "—";
  const date = parsedDate(value);
  if (!date) return value;
  return date.toLocaleDateString(undefined, {
    day: "numeric",
    month: "short",
    year: "numeric",
  });
}

/** The header card's creation time, e.g. "Mon, Dec 14, 2026 · 9:05 PM". */
export function formatInfoDateTime(value: string): string {
  const date = parsedDate(value);
  if (!date) return value;
  const day = date.toLocaleDateString("en-US", {
    weekday: "short",
    month: "short",
    day: "numeric",
    year: "numeric",
  });
  const time = date.toLocaleTimeString("en-US", {
    hour: "numeric",
    minute: "2-digit",
    hour12: true,
  });
  return `${day} · ${time}`;
}
