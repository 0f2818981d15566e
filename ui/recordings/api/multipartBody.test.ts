// @vitest-environment node
import { describe, expect, it } from "vitest";
import { parseMultipart } from "../../../tests/service/recordings/multipart";
import { encodeMultipart } from "../../native/multipartBody";
import { attachmentFields, cloudUploadFields } from "./saveCalls";
import { SOURCE_PLATFORM } from "./sourcePlatform";

describe("encodeMultipart", () => {
  it("writes fields in order with file bytes intact, as a form parser reads them", () => {
    const bytes = new Uint8Array([0, 13, 10, 45, 45, 255]);
    const body = encodeMultipart([
      { name: "a", value: "1" },
      { name: "f", bytes, fileName: 'n"a\nme.bin', contentType: "x/y" },
    ]);
    const parts = parseMultipart(Buffer.from(body.bytes), body.contentType);
    expect(
      parts.map((p) => [p.name, p.fileName, p.contentType, [...p.data]]),
    ).toEqual([
      ["a", null, null, [...new TextEncoder().encode("1")]],
      ["f", "n%22a%0Ame.bin", "x/y", [...bytes]],
    ]);
  });
});

describe("upload fields", () => {
  it("the cloud upload sends its fields in the service's order, the duration unrounded", () => {
    const fields = cloudUploadFields({
      recordingId: "r1",
      bytes: new Uint8Array([1]),
      fileName: "recording.wav",
      title: "T",
      tags: ["a", "b"],
      durationSeconds: 61.6,
      segments: [{ text: "x", speaker: null }],
      recordingType: "live",
      idempotencyKey: "k",
    });
    expect(
      fields.map((f) => [f.name, "value" in f ? f.value : "<bytes>"]),
    ).toEqual([
      ["audio_file", "<bytes>"],
      ["file_name", "T"],
      ["file_tags", "a;b"],
      ["cloud_provider", "s3"],
      [
        "transcript_data",
        JSON.stringify({
          segments: [[0, 0, "", "x"]],
          summary: null,
          action_items: null,
        }),
      ],
      ["duration", "61.6"],
      ["language", "english"],
      ["idempotency_key", "k"],
      ["existing_recording_id", "r1"],
      ["recording_type", "live"],
      ["source", "desktop"],
      ...(SOURCE_PLATFORM ? [["source_platform", SOURCE_PLATFORM]] : []),
    ]);
  });

  it("an attachment sends its time first, then the file with its type", () => {
    const fields = attachmentFields({
      recordingId: "r",
      bytes: new Uint8Array([1]),
      fileName: "p.png",
      contentType: "",
    });
    expect(
      fields.map((f) => [f.name, "value" in f ? f.value : f.contentType]),
    ).toEqual([
      ["timestamp_sec", "0"],
      ["file", "application/octet-stream"],
    ]);
  });
});
