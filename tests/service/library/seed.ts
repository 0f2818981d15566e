import {
  badRequest,
  isJsonObject,
  type JsonObject,
  type JsonValue,
} from "../core/http";
import type { ServiceDeps } from "../deps";
import { pcm16WavHeader } from "../core/wav";

/** A tenth of a second of silence as 16 kHz mono 16-bit WAV. */
export function silentWav(samples = 1600): Buffer {
  const data = samples * 2;
  return Buffer.concat([pcm16WavHeader(data), Buffer.alloc(data)]);
}

const TAGS = ["sales", "planning", "design", "weekly", "customer"];

function segmentsFor(index: number): JsonValue[] {
  return [
    [0, 4, "", `Welcome to meeting ${index}.`],
    [4, 9, "", `We will send the notes for meeting ${index}.`],
    [9, 15, "", "Next step is to review the budget."],
    [15, 20, "", "Thanks everyone."],
  ];
}

/**
 * Adds `count` cloud recordings for the user, named "<prefix> 0001" … (the highest number is the
 * newest), each with a small transcript; `record` and `transcript` fields override every one.
 * Answers the ids, newest first.
 */
export function seedRecordings(
  deps: ServiceDeps,
  userId: number,
  body: JsonObject,
): string[] {
  const count = typeof body.count === "number" ? Math.floor(body.count) : 1;
  if (count < 1 || count > 5000)
    throw badRequest("INVALID_REQUEST", "count must be between 1 and 5000");
  const prefix = typeof body.prefix === "string" ? body.prefix : "Meeting";
  const record = isJsonObject(body.record) ? body.record : {};
  const transcript = isJsonObject(body.transcript) ? body.transcript : {};
  const book = deps.state.recordings;
  const start = deps.state.now() - count * 3_600_000;
  const ids: string[] = [];
  for (let i = 1; i <= count; i++) {
    const id =
      count === 1 && typeof record.id === "string"
        ? record.id
        : `${prefix.toLowerCase().replace(/[^a-z0-9]+/g, "-")}-${userId}-${i}`;
    const audio = book.putObject(silentWav(), "audio/wav");
    book.add({
      id,
      userId,
      record: {
        id,
        file_name: `${prefix} ${String(i).padStart(4, "0")}`,
        file_tags: [TAGS[i % TAGS.length]!, TAGS[(i + 2) % TAGS.length]!],
        created_at: new Date(start + i * 3_600_000).toISOString(),
        duration: 60 + (i % 50) * 7,
        file_location: "s3",
        file_url: null,
        transcript_location: `transcripts/${id}.json`,
        recording_type: i % 3 === 0 ? "pre-recorded" : "live",
        language: "english",
        source: "desktop",
        source_platform: "linux",
        target_cloud_provider: "s3",
        upload_locations: [
          { storage_type: "S3", file_type: "AUDIO", file_id: audio.key },
        ],
        ...record,
      },
      transcript: {
        segments: segmentsFor(i),
        summary: null,
        action_items: null,
        ...transcript,
      },
      audioObjectKey: audio.key,
      attachments: [],
    });
    ids.push(id);
  }
  return ids.reverse();
}
