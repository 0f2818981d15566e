import type { RecordingStats } from "../../recordings/model/recordingTypes";

export interface HomeFigures {
  /** Meetings this month as drawn; empty until the figures are known. */
  meetings: string;
  minutes: number;
}

/** What the figures show before the stats have ever been read. */
export const LOADING_FIGURES: HomeFigures = { meetings: "", minutes: 0 };

/**
 * This month's figures from the "stats" read. Without an answer (still loading, or the read
 * failed) they stay at their loading values: a failure must not read as "0 meetings".
 */
export function homeFigures(stats: RecordingStats | undefined): HomeFigures {
  if (stats === undefined) return LOADING_FIGURES;
  return {
    meetings: String(stats.monthly_recordings_count ?? 0),
    minutes: Math.round(stats.recording_time ?? 0),
  };
}
