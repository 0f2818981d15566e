import type { TranscriptSegment } from "../../recordings/model/transcript";
import { formatClock } from "./timeTexts";

/** The text file of a transcript: title and date lines, a blank line, one line per segment. */
export function transcriptDownloadText(
  fileName: string,
  createdAt: string | null | undefined,
  segments: readonly TranscriptSegment[],
): string {
  const date = createdAt ? new Date(createdAt) : null;
  const dateText =
    date && !Number.isNaN(date.getTime()) ? date.toLocaleDateString() : "";
  const lines = [`Recording: ${fileName}`, `Date: ${dateText}`, ""];
  for (const segment of segments) {
    const speaker =
      segment.speaker !== undefined && segment.speaker !== null
        ? `${String(segment.speaker)} `
        : "";
    const time =
      typeof segment.start === "number"
        ? `[${formatClock(segment.start)}]`
        : "";
    lines.push(`${speaker}${time}: ${segment.text}`);
  }
  return lines.map((line) => `${line}\n`).join("");
}

/** "Transcript_<name>.txt" with every character but ASCII letters and digits as "_". */
export function transcriptFileName(
  fileName: string | null | undefined,
): string {
  return `Transcript_${(fileName || "recording").replace(/[^A-Za-z0-9]/g, "_")}.txt`;
}
