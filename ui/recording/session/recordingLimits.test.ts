import { describe, expect, it } from "vitest";
import type { UserData } from "../../session/auth/userData";
import {
  defaultMeetingTitle,
  formatLimitDuration,
  limitReachedText,
  limitWarningText,
  recordingLimitsFor,
} from "./recordingLimits";

describe("per-user recording limits", () => {
  it.each<[string, UserData | null, number, number]>([
    ["no user record", null, 3600, 300],
    ["limit null: three hours", { max_recording_minutes: null }, 10800, 300],
    ["limit missing", {}, 3600, 300],
    ["limit 0", { max_recording_minutes: 0 }, 3600, 300],
    ["limit negative", { max_recording_minutes: -5 }, 3600, 300],
    ["limit not a number", { max_recording_minutes: "soon" }, 3600, 300],
    ["limit 90", { max_recording_minutes: 90 }, 5400, 300],
    ["limit as text 90", { max_recording_minutes: "90" }, 5400, 300],
    ["fractional minutes round", { max_recording_minutes: 1.51 }, 91, 45],
    ["5 minutes: warning halves", { max_recording_minutes: 5 }, 300, 150],
    [
      "own warning lead",
      { max_recording_minutes: 60, recording_warning_minutes: 10 },
      3600,
      600,
    ],
    [
      "warning lead 0 falls back",
      { max_recording_minutes: 60, recording_warning_minutes: 0 },
      3600,
      300,
    ],
    [
      "warning lead capped at half",
      { max_recording_minutes: 10, recording_warning_minutes: 8 },
      600,
      300,
    ],
  ])("%s", (_, user, max, warning) => {
    expect(recordingLimitsFor(user)).toEqual({
      maxRecordingSeconds: max,
      warningSeconds: warning,
    });
  });

  it.each([
    [3600, "1 hour"],
    [7200, "2 hours"],
    [5400, "90 minutes"],
    [60, "1 minute"],
    [30, "1 minute"],
    [150, "3 minutes"],
    [10800, "3 hours"],
  ])("formatLimitDuration(%d) = %s", (seconds, text) => {
    expect(formatLimitDuration(seconds)).toBe(text);
  });

  it("builds the warning and limit-reached texts", () => {
    const limits = recordingLimitsFor({ max_recording_minutes: 5 });
    expect(limitWarningText(limits)).toBe(
      "Stopping in 3 minutes — 5 minutes per recording.",
    );
    expect(limitReachedText(3600)).toBe(
      "1 hour per recording reached. Your recording was saved.",
    );
  });

  it("titles a meeting with the short month, day and time", () => {
    const title = defaultMeetingTitle(new Date(2026, 11, 14, 21, 55), "en-US");
    expect(title).toBe("Meeting - Dec 14, 9:55 PM");
  });
});
