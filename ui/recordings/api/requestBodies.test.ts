import { describe, expect, it } from "vitest";
import { registrationBody } from "./saveCalls";
import { transcriptContentBody } from "./recordingsApi";
import { SOURCE_PLATFORM } from "./sourcePlatform";

describe("transcriptContentBody", () => {
  it.each([
    [
      "only a summary",
      { recordingId: "r1", transcriptLocation: "loc", summary: "S" },
      { transcript_location: "loc", recording_id: "r1", summary: "S" },
    ],
    [
      "explicit nulls are sent, fields in their fixed order",
      {
        recordingId: 7,
        transcriptLocation: "",
        originalLanguage: "de",
        actionItems: null,
        summary: null,
        isRefined: true,
      },
      {
        transcript_location: "",
        recording_id: 7,
        summary: null,
        action_items: null,
        is_refined: true,
        original_language: "de",
      },
    ],
  ])("%s", (_name, update, expected) => {
    const body = transcriptContentBody(update);
    expect(body).toEqual(expected);
    expect(Object.keys(body)).toEqual(Object.keys(expected));
  });
});

describe("registrationBody", () => {
  it("rounds the duration, joins the tags and leaves out what was not given", () => {
    const body = registrationBody({
      id: "r1",
      fileName: "Title",
      fileTags: ["a", "b"],
      audioPath: "/x/recording.wav",
      transcriptPath: "/x/transcript.json",
      durationSeconds: 61.6,
      recordingType: "live",
    });
    expect(body).toEqual({
      id: "r1",
      file_name: "Title",
      file_tags: "a;b",
      file_url: "/x/recording.wav",
      duration: 62,
      transcript_location: "/x/transcript.json",
      recording_type: "live",
      source: "desktop",
      ...(SOURCE_PLATFORM ? { source_platform: SOURCE_PLATFORM } : {}),
    });
  });
});
