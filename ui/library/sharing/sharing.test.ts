import { describe, expect, it } from "vitest";
import { cloudTargetsFor } from "./cloudTargets";
import { audioExtensionOf, restrictedEmails } from "./ShareDialog";
import { sharedAudioFileName, uploadAndShareForm } from "./shareApi";
import {
  parseSharedRecording,
  sharedDateText,
  sharedTime,
  speakersInOrder,
} from "./sharedRecording";

describe("share helpers", () => {
  it.each([
    ["Team sync: Q3/Q4", "wav", "Team_sync__Q3_Q4.wav"],
    ["!!!", "mp3", "___.mp3"],
    ["", "m4a", "recording.m4a"],
  ])("sharedAudioFileName(%j, %s) = %s", (name, ext, expected) => {
    expect(sharedAudioFileName(name, ext)).toBe(expected);
  });

  it.each([
    ["/home/u/Downloads/TavroNotes/1/r/interview.MP3", "mp3"],
    ["/x/a.m4a", "m4a"],
    ["/x/a.wav", "wav"],
    [null, "wav"],
  ])("audioExtensionOf(%j) = %s", (path, ext) => {
    expect(audioExtensionOf(path)).toBe(ext);
  });

  it.each([
    [["a@x.io", "b@x.io"], "me@x.io", ["a@x.io", "b@x.io", "me@x.io"]],
    [["me@x.io", "b@x.io"], "me@x.io", ["me@x.io", "b@x.io"]],
    [["a@x.io"], undefined, ["a@x.io"]],
  ])("restricted e-mails of %j with owner %s", (list, owner, expected) => {
    expect(restrictedEmails(list, owner)).toEqual(expected);
  });

  it("builds the upload-and-share form in order, with the audio's own type, and no transcript part without one", () => {
    const base = {
      recordingId: "r1",
      audio: new Uint8Array([1, 2, 3]),
      audioFileName: "recording.mp3",
      audioContentType: "audio/mpeg",
      title: "Interview",
      durationSeconds: 61,
      allowedEmails: ["a@x.io", "b@x.io"],
      regenerate: true,
    };
    const bare = uploadAndShareForm({
      ...base,
      segments: [],
      summary: "  ",
      actionItems: [],
    });
    expect([...bare.keys()]).toEqual([
      "recording_file",
      "title",
      "duration",
      "expires_in_hours",
      "recording_id",
      "regenerate",
      "allowed_emails",
      "allowed_emails",
    ]);
    const file = bare.get("recording_file") as File;
    expect(file.name).toBe("recording.mp3");
    expect(file.type).toBe("audio/mpeg");
    const full = uploadAndShareForm({
      ...base,
      regenerate: false,
      allowedEmails: [],
      segments: [[0, 1, "hi", ""]],
      summary: " Sum ",
    });
    expect([...full.keys()]).toEqual([
      "recording_file",
      "transcript_text",
      "title",
      "duration",
      "expires_in_hours",
      "recording_id",
    ]);
    expect(JSON.parse(String(full.get("transcript_text")))).toEqual({
      segments: [[0, 1, "hi", ""]],
      summary: "Sum",
    });
  });

  it.each([
    [true, true, null, ["OneDrive", "Google Drive"]],
    [
      false,
      true,
      { must_use_cloud: true, mobile_provider: "drive" },
      ["OneDrive", "Google Drive (Organization)"],
    ],
    [
      false,
      false,
      {
        must_use_cloud: true,
        managed_storage: true,
        mobile_provider: "s3",
        storage_label: "Acme Vault",
      },
      ["Acme Vault"],
    ],
  ])(
    "cloud targets (onedrive %s, google %s, policy %j)",
    (one, google, policy, names) => {
      expect(cloudTargetsFor(one, google, policy).map((t) => t.name)).toEqual(
        names,
      );
    },
  );
});

describe("shared recording", () => {
  it("reads values from the top level first, then from the transcript data", () => {
    const shared = parseSharedRecording({
      title: "Kick-off",
      created_at: "yesterday-ish",
      file_tags: "a;;b",
      transcript_data: {
        segments: [
          { text: "hello", start: 0, end: 1, speaker: "A" },
          { text: "hi", start: 1, end: 2, speaker: "B" },
        ],
        summary: "n/a",
        summary_en: "English",
        action_items: ["Do it", 3],
      },
      file_url: "https://store.example/a.wav",
      attachments: [
        { id: 1, url: "" },
        {
          id: 2,
          url: "https://store.example/p.png",
          content_type: "image/png",
        },
      ],
    });
    expect(shared.tags).toEqual(["a", "b"]);
    expect(shared.summary).toBeNull();
    expect(shared.actionItems).toEqual(["Do it"]);
    expect(shared.audioUrl).toBe("https://store.example/a.wav");
    expect(shared.attachments.map((a) => a.id)).toEqual([2]);
    expect(speakersInOrder(shared.segments)).toEqual(["A", "B"]);
    expect(sharedDateText(shared.createdAt)).toBe("yesterday-ish");
    expect(sharedDateText(null)).toBe("—");
  });

  it.each([
    [0, "0:00"],
    [75.9, "1:15"],
    [3600, "60:00"],
    [-3, "0:00"],
    ["12", "0:00"],
  ])("sharedTime(%j) = %s", (value, expected) => {
    expect(sharedTime(value)).toBe(expected);
  });
});
