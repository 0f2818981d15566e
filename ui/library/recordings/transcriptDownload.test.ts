import { describe, expect, it } from "vitest";
import {
  transcriptDownloadText,
  transcriptFileName,
} from "./transcriptDownload";

describe("transcript download", () => {
  it("writes title, date, a blank line and one line per segment", () => {
    expect(
      transcriptDownloadText("Weekly", null, [
        { start: 65, speaker: "Ana", text: "Hello" },
        { text: "No time" },
        { start: 3, speaker: null, text: "Anon" },
      ]),
    ).toBe(
      "Recording: Weekly\nDate: \n\nAna [1:05]: Hello\n: No time\n[0:03]: Anon\n",
    );
  });

  it.each([
    ["Q3 review (final)", "Transcript_Q3_review__final_.txt"],
    ["Réunion", "Transcript_R_union.txt"],
    ["", "Transcript_recording.txt"],
    [null, "Transcript_recording.txt"],
  ])("%j -> %s", (name, expected) => {
    expect(transcriptFileName(name)).toBe(expected);
  });
});
