// @vitest-environment node
import { createHash } from "node:crypto";
import { describe, expect, it } from "vitest";
import { SEED_EMAILS } from "./state/seeds";
import { dig, useStandIn } from "./test-support";

const get = useStandIn();

async function postForm(path: string, token: string, form: FormData) {
  const res = await fetch(`${get().standIn.origin}${path}`, {
    method: "POST",
    headers: { Authorization: `Bearer ${token}` },
    body: form,
  });
  return { status: res.status, body: (await res.json()) as unknown };
}

async function status(token: string, job: string) {
  return dig(
    (
      await get().call("GET", `/api/database/pre-recorded/${job}/status`, {
        token,
      })
    ).body,
    "data",
  ) as Record<string, unknown>;
}

describe("audio imports", () => {
  it("reassembles chunks byte for byte and completes the job with a transcript naming the file", async () => {
    const { token } = await get().signIn(SEED_EMAILS.individual);
    const bytes = new Uint8Array(3000).map((_, i) => (i * 13) % 256);
    const init = await get().call("POST", "/api/file/chunked/init", {
      token,
      body: {
        total_chunks: 3,
        total_size_bytes: 3000,
        file_extension: "wav",
        original_filename: "talk.wav",
        language: "english",
        purpose: "prerecorded",
      },
    });
    const uploadId = String(dig(init.body, "data", "upload_id"));
    let combined = "";
    for (let h = 0; h < 3; h++) {
      const form = new FormData();
      form.append("upload_id", uploadId);
      form.append("chunk_index", String(h));
      form.append("is_last_chunk", h === 2 ? "true" : "false");
      form.append("skip_processing", "true");
      form.append(
        "chunk_file",
        new Blob([bytes.slice(h * 1000, h * 1000 + 1000)]),
        "chunk",
      );
      const answer = await postForm("/api/file/chunked/upload", token, form);
      expect(answer.status).toBe(200);
      if (h === 2)
        combined = String(dig(answer.body, "data", "combined_file_path"));
    }
    const finish = new FormData();
    finish.append("combined_file_path", combined);
    finish.append("file_name", "talk.wav");
    finish.append("language", "english");
    finish.append("idempotency_key", "k1");
    const job = String(
      dig(
        (
          await postForm(
            "/api/database/pre-recorded/upload-chunked",
            token,
            finish,
          )
        ).body,
        "data",
        "job_id",
      ),
    );
    const stored = dig(
      (await get().call("GET", "/__test/imports")).body,
      "data",
    ) as { sha256: string }[];
    expect(stored[0]!.sha256).toBe(
      createHash("sha256").update(bytes).digest("hex"),
    );
    expect(
      dig(
        (
          await get().call("GET", "/api/database/pre-recorded/active", {
            token,
          })
        ).body,
        "data",
        "job_id",
      ),
    ).toBe(job);
    expect((await status(token, job)).status).toBe("queued");
    expect((await status(token, job)).status).toBe("transcribing");
    const done = await status(token, job);
    expect(done.status).toBe("complete");
    expect(done.transcript).toEqual([
      [0, 0.1, "Speaker 1", "Imported talk.wav part 1."],
    ]);
  });

  it("fails jobs when switched, and discards them", async () => {
    const { token } = await get().signIn(SEED_EMAILS.individual);
    await get().call("POST", "/__test/imports/switches", {
      body: { fail: "Corrupt audio" },
    });
    const form = new FormData();
    form.append("audio_file", new Blob([new Uint8Array(100)]), "a.mp3");
    form.append("file_name", "a.mp3");
    form.append("language", "english");
    form.append("idempotency_key", "k2");
    const job = String(
      dig(
        (await postForm("/api/database/pre-recorded/upload", token, form)).body,
        "data",
        "job_id",
      ),
    );
    await status(token, job);
    await status(token, job);
    expect(await status(token, job)).toMatchObject({
      status: "failed",
      error_detail: "Corrupt audio",
    });
    await get().call("POST", `/api/database/pre-recorded/${job}/discard`, {
      token,
      body: {},
    });
    expect(
      (
        await get().call("GET", `/api/database/pre-recorded/${job}/status`, {
          token,
        })
      ).status,
    ).toBe(404);
  });
});
