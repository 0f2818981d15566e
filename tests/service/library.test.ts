// @vitest-environment node
import { describe, expect, it } from "vitest";
import { SEED_EMAILS } from "./state/seeds";
import { dig, useStandIn } from "./test-support";

const EMAIL = SEED_EMAILS.individual;

describe("recordings library endpoints", () => {
  const harness = useStandIn();

  async function seeded(count: number, extra: Record<string, unknown> = {}) {
    const h = harness();
    const ids = await h.control.seedRecordings(EMAIL, { count, ...extra });
    const { token } = await h.control.mintToken(EMAIL);
    return { h, ids, token };
  }

  it("pages 1,000 recordings newest first and stops at the last page", async () => {
    const { h, token } = await seeded(1000);
    const first = await h.call(
      "GET",
      "/api/database/recordings?page=1&limit=20",
      { token },
    );
    expect(dig(first.body, "data", "items", "0", "file_name")).toBe(
      "Meeting 1000",
    );
    expect(dig(first.body, "data", "pagination")).toMatchObject({
      current_page: 1,
      has_next: true,
      total_items: 1000,
    });
    const last = await h.call(
      "GET",
      "/api/database/recordings?page=50&limit=20",
      { token },
    );
    expect(dig(last.body, "data", "items", "19", "file_name")).toBe(
      "Meeting 0001",
    );
    expect(dig(last.body, "data", "pagination", "has_next")).toBe(false);
  });

  it("deletes the audio alone, renames speakers, and deletes the recording", async () => {
    const { h, ids, token } = await seeded(1, {
      transcript: {
        segments: [
          [0, 1, "A", "hi"],
          { start: 1, end: 2, speaker: "B", text: "yo" },
        ],
      },
    });
    const id = ids[0]!;
    expect(
      (await h.call("DELETE", `/api/database/recording/${id}/audio`, { token }))
        .status,
    ).toBe(200);
    const record = await h.call("GET", `/api/database/recording/${id}`, {
      token,
    });
    expect(dig(record.body, "data", "is_audio_file_deleted")).toBe(true);
    const content = await h.call(
      "GET",
      `/api/database/recording/${id}/platform-s3-access`,
      { token },
    );
    expect(dig(content.body, "data", "audio_url")).toBeNull();

    await h.call("POST", "/api/database/update/transcript-speaker", {
      token,
      body: {
        recording_id: id,
        transcript_location: "x",
        speaker_mappings: { A: "Ana", B: "Bo" },
      },
    });
    const renamed = await h.call(
      "GET",
      `/api/database/recording/${id}/platform-s3-access`,
      { token },
    );
    expect(dig(renamed.body, "data", "transcript_data", "segments")).toEqual([
      [0, 1, "Ana", "hi"],
      { start: 1, end: 2, speaker: "Bo", text: "yo" },
    ]);

    expect(
      (await h.call("DELETE", `/api/database/recording/${id}`, { token }))
        .status,
    ).toBe(200);
    expect(
      (await h.call("GET", `/api/database/recording/${id}`, { token })).status,
    ).toBe(404);
  });

  async function startJob(
    h: ReturnType<typeof harness>,
    token: string,
    id: string,
  ) {
    const form = new FormData();
    form.append("audio_file", new Blob([new Uint8Array(64)]), "a.wav");
    const res = await fetch(`${h.standIn.origin}/api/file/process`, {
      method: "POST",
      headers: { Authorization: `Bearer ${token}` },
      body: form,
    });
    const stored = res.headers.get("x-filename");
    expect(stored).toBeTruthy();
    const job = await h.call("POST", "/api/diarize/jobs", {
      token,
      body: { unique_filename: stored, recording_id: id, write_summary: true },
    });
    return String(dig(job.body, "data", "job_id"));
  }

  async function statuses(
    h: ReturnType<typeof harness>,
    token: string,
    jobId: string,
    reads: number,
  ) {
    const seen: unknown[] = [];
    for (let i = 0; i < reads; i++) {
      const job = await h.call("GET", `/api/diarize/jobs/${jobId}`, { token });
      seen.push(dig(job.body, "data", "status"));
    }
    return seen;
  }

  it.each([
    ["complete", ["diarizing", "summarizing", "summarizing", "complete"]],
    ["fail", ["diarizing", "failed", "failed", "failed"]],
    ["never-ends", ["diarizing", "diarizing", "diarizing", "diarizing"]],
  ] as const)("a %s job reads %j", async (mode, expected) => {
    const { h, ids, token } = await seeded(1);
    await h.control.setDiarizeMode(mode, "Too noisy");
    const jobId = await startJob(h, token, ids[0]!);
    expect(await statuses(h, token, jobId, 4)).toEqual(expected);
    const job = await h.call("GET", `/api/diarize/jobs/${jobId}`, { token });
    if (mode === "complete") {
      expect(dig(job.body, "data", "segments", "2", "2")).toBe("Speaker 2");
      expect(dig(job.body, "data", "summary_regenerated")).toBe(true);
    }
    if (mode === "fail")
      expect(dig(job.body, "data", "error_detail")).toBe("Too noisy");
  });

  it("a job of a deleted recording is gone", async () => {
    const { h, ids, token } = await seeded(1);
    const jobId = await startJob(h, token, ids[0]!);
    await h.call("DELETE", `/api/database/recording/${ids[0]}`, { token });
    expect(
      (await h.call("GET", `/api/diarize/jobs/${jobId}`, { token })).status,
    ).toBe(404);
  });

  it("translates summary and action items deterministically", async () => {
    const { h, token } = await seeded(1);
    const answer = await h.call("POST", "/api/agent/translate", {
      token,
      body: { summary: "Bonjour", action_items: ["Appeler", "Écrire"] },
    });
    expect(dig(answer.body, "data")).toEqual({
      summary_en: "[EN] Bonjour",
      action_items_en: ["[EN] Appeler", "[EN] Écrire"],
      original_language: "french",
    });
  });
});
