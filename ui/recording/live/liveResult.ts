import type { TranscriptSegment } from "../store/recordingTypes";

export type LiveResult =
  | { kind: "final"; text: string; segment: TranscriptSegment }
  | { kind: "interim"; text: string };

function field(value: unknown, key: string): unknown {
  return typeof value === "object" && value !== null
    ? (value as Record<string, unknown>)[key]
    : undefined;
}

function seconds(value: unknown): number | undefined {
  return typeof value === "number" && Number.isFinite(value)
    ? value
    : undefined;
}

/**
 * Reads one message of the streaming service. Times are moved by `offsetSeconds`, the recording
 * position of the connection's first frame, so every connection's segments share the recording's
 * time line. Answers null for anything without a transcript.
 */
export function readLiveResult(
  data: unknown,
  offsetSeconds = 0,
): LiveResult | null {
  if (typeof data !== "string") return null;
  let message: unknown;
  try {
    message = JSON.parse(data);
  } catch {
    return null;
  }
  const alternatives = field(field(message, "channel"), "alternatives");
  const transcript = Array.isArray(alternatives)
    ? field(alternatives[0], "transcript")
    : undefined;
  if (typeof transcript !== "string" || transcript === "") return null;
  if (field(message, "is_final") !== true) {
    return { kind: "interim", text: transcript };
  }
  const start = seconds(field(message, "start"));
  const duration = seconds(field(message, "duration"));
  const segment: TranscriptSegment = { text: transcript };
  if (start !== undefined) {
    segment.start = start + offsetSeconds;
    if (duration !== undefined) segment.end = start + duration + offsetSeconds;
  }
  return { kind: "final", text: transcript, segment };
}
