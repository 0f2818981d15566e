// @vitest-environment node
import { createHash } from "node:crypto";
import { describe, expect, it } from "vitest";
import { parseMultipart } from "./recordings/multipart";
import { SEED_EMAILS } from "./state/seeds";
import { dig, useStandIn } from "./test-support";

const get = useStandIn();

function uploadForm(
  bytes: Uint8Array<ArrayBuffer>,
  fields: Record<string, string> = {},
): FormData {
  const form = new FormData();
  form.append("audio_file", new Blob([bytes]), "recording.wav");
  form.append("file_name", "Weekly");
  form.append("file_tags", "a;b");
  form.append("cloud_provider", "s3");
  form.append(
    "transcript_data",
    JSON.stringify({
      segments: [[0, 1, "A", "We will ship it."]],
      summary: null,
      action_items: null,
    }),
  );
  form.append("duration", "61.6");
  form.append("language", "english");
  form.append("existing_recording_id", "rec-1");
  form.append("recording_type", "live");
  for (const [k, v] of Object.entries(fields)) form.append(k, v);
  return form;
}

async function post(
  path: string,
  token: string,
  body: FormData,
): Promise<{ status: number; body: unknown }> {
  const res = await fetch(`${get().standIn.origin}${path}`, {
    method: "POST",
    headers: { Authorization: `Bearer ${token}` },
    body,
  });
  const text = await res.text();
  try {
    return { status: res.status, body: JSON.parse(text) };
  } catch {
    return { status: res.status, body: text };
  }
}

describe("recordings API", () => {
  it("keeps the uploaded audio byte for byte and serves it back through the record's content", async () => {
    const { token } = await get().signIn(SEED_EMAILS.individual);
    const bytes = new Uint8Array(300_000).map((_, i) => (i * 7) % 256);
    const uploaded = await post(
      "/api/database/cloud/upload",
      token,
      uploadForm(bytes, { idempotency_key: "k1" }),
    );
    expect(uploaded.status).toBe(200);
    expect(dig(uploaded.body, "data", "id")).toBe("rec-1");

    const [stored] = await get().control.recordings(SEED_EMAILS.individual);
    expect(stored!.audio!.sha256).toBe(
      createHash("sha256").update(bytes).digest("hex"),
    );
    expect(stored!.record).toMatchObject({
      file_tags: ["a", "b"],
      duration: 61.6,
      target_cloud_provider: "s3",
    });

    const content = await get().call(
      "GET",
      "/api/database/recording/rec-1/platform-s3-access",
      { token },
    );
    const audioUrl = dig(content.body, "data", "audio_url") as string;
    expect(
      Buffer.from(await (await fetch(audioUrl)).arrayBuffer()).equals(
        Buffer.from(bytes),
      ),
    ).toBe(true);
    expect(dig(content.body, "data", "transcript_data", "segments")).toEqual([
      [0, 1, "A", "We will ship it."],
    ]);

    // The same idempotency key answers the same record and stores nothing new.
    const again = await post(
      "/api/database/cloud/upload",
      token,
      uploadForm(bytes, { idempotency_key: "k1" }),
    );
    expect(dig(again.body, "data", "id")).toBe("rec-1");
    expect(await get().control.recordings()).toHaveLength(1);
  });

  it("registers a local recording once; a second registration of the id is refused", async () => {
    const { token } = await get().signIn(SEED_EMAILS.individual);
    const body = {
      id: "local-1",
      file_name: "Standup",
      file_tags: "x",
      file_url: "/home/u/Downloads/TavroNotes/1/local-1/recording.wav",
      duration: 62,
      transcript_location:
        "/home/u/Downloads/TavroNotes/1/local-1/transcript.json",
      recording_type: "live",
      source: "desktop",
    };
    expect(
      (await get().call("POST", "/api/database/upload", { token, body }))
        .status,
    ).toBe(200);
    const repeat = await get().call("POST", "/api/database/upload", {
      token,
      body,
    });
    expect(repeat.status).toBe(409);
    const record = await get().call("GET", "/api/database/recording/local-1", {
      token,
    });
    expect(dig(record.body, "data", "file_location")).toBe("local");
    const list = await get().call(
      "GET",
      "/api/database/recordings?page=1&limit=10",
      { token },
    );
    expect(dig(list.body, "data", "pagination")).toMatchObject({
      current_page: 1,
      total_items: 1,
      has_next: false,
    });
    const stats = await get().call("GET", "/api/database/stats", { token });
    expect(dig(stats.body, "data")).toMatchObject({
      monthly_recordings_count: 1,
      storage_used_bytes: 0,
    });
    // Another account does not see it.
    const other = await get().signIn(SEED_EMAILS.enterpriseMember);
    expect(
      (
        await get().call("GET", "/api/database/recording/local-1", {
          token: other.token,
        })
      ).status,
    ).toBe(404);
  });

  it("stores attachments and counts them in the statistics", async () => {
    const { token } = await get().signIn(SEED_EMAILS.individual);
    await post(
      "/api/database/cloud/upload",
      token,
      uploadForm(new Uint8Array([1, 2, 3])),
    );
    const form = new FormData();
    form.append("timestamp_sec", "12.5");
    form.append(
      "file",
      new Blob([new Uint8Array(10)], { type: "image/png" }),
      "shot.png",
    );
    expect(
      (await post("/api/database/recording/rec-1/attachments", token, form))
        .status,
    ).toBe(200);
    const list = await get().call(
      "GET",
      "/api/database/recording/rec-1/attachments",
      { token },
    );
    expect(dig(list.body, "data", "attachments")).toMatchObject([
      { file_name: "shot.png", content_type: "image/png", timestamp_sec: 12.5 },
    ]);
    const stats = await get().call("GET", "/api/database/stats", { token });
    expect(dig(stats.body, "data", "storage_used_bytes")).toBe(13);
  });
});

describe("assistant", () => {
  it("summarises and lists action items taken from the transcript text", async () => {
    const { token } = await get().signIn(SEED_EMAILS.individual);
    const transcript_text =
      "A: Welcome everyone.\nB: We will ship on Friday.\nA: Budget is fine.\nB: Ana should send the notes.";
    const res = await get().call("POST", "/api/agent/generate-summary", {
      token,
      body: { transcript_text },
    });
    expect(dig(res.body, "data")).toEqual({
      summary:
        "## Summary\n\n- Welcome everyone.\n- We will ship on Friday.\n- Budget is fine.",
      action_items: ["We will ship on Friday.", "Ana should send the notes."],
    });
    const index = await get().call("POST", "/api/agent/create-vector-db", {
      token,
      body: {
        file_name: "m",
        transcript_data: [
          { text: "The budget is fine." },
          { text: "Ship Friday." },
        ],
      },
    });
    const collection_name = dig(index.body, "data", "collection_name");
    const chat = await get().call("POST", "/api/agent/chat", {
      token,
      body: {
        query: "what about the budget?",
        collection_name,
        conversation_history: [],
        use_rag: true,
      },
    });
    const answer = String(dig(chat.body, "data", "answer"));
    expect(answer.split("\n")[0]).toBe(
      'From the transcript: "The budget is fine."',
    );
    expect(answer).toContain("| # | Line |");
    expect(answer).toMatch(/^- budget$/m);
  });
});

describe("fault switches for uploads", () => {
  it("answers a rule's text body as a non-JSON page", async () => {
    const { token } = await get().signIn(SEED_EMAILS.individual);
    await get().control.addFaultRule({
      path: "/database/cloud/upload",
      status: 413,
      text: "<html>Too large</html>",
    });
    const res = await post(
      "/api/database/cloud/upload",
      token,
      uploadForm(new Uint8Array([1])),
    );
    expect(res).toEqual({
      status: 413,
      body: expect.stringContaining("Too large"),
    });
  });

  it("moves the user's own recording to the cloud in place, and never takes over another account's id", async () => {
    const owner = await get().signIn(SEED_EMAILS.individual);
    const [id] = await get().control.seedRecordings(SEED_EMAILS.individual, {
      count: 1,
      record: { id: "rec-1", file_location: "local" },
    });
    expect(id).toBe("rec-1");
    const moved = await post(
      "/api/database/cloud/upload",
      owner.token,
      uploadForm(new Uint8Array([1, 2, 3]), { idempotency_key: "m1" }),
    );
    expect(dig(moved.body, "data", "id")).toBe("rec-1");
    const mine = await get().control.recordings(SEED_EMAILS.individual);
    expect(mine).toHaveLength(1);
    expect(mine[0]!.record.file_location).toBe("s3");

    const other = await get().signIn(SEED_EMAILS.termsPending);
    const taken = await post(
      "/api/database/cloud/upload",
      other.token,
      uploadForm(new Uint8Array([4]), { idempotency_key: "m2" }),
    );
    expect(dig(taken.body, "data", "id")).not.toBe("rec-1");
    expect(
      (await get().control.recordings(SEED_EMAILS.individual))[0]!.audio!.size,
    ).toBe(3);
  });

  it("refuses connections while unreachable and answers again afterwards with its state", async () => {
    const { token } = await get().signIn(SEED_EMAILS.individual);
    await get().control.goUnreachable(400);
    await expect(fetch(`${get().standIn.origin}/api/plans`)).rejects.toThrow();
    await get().control.waitUntilUp(5000);
    expect(
      (await get().call("GET", "/api/database/stats", { token })).status,
    ).toBe(200);
  });
});

describe("parseMultipart", () => {
  it("reads fields and files in order, bytes intact", async () => {
    const form = new FormData();
    form.append("a", "1");
    form.append(
      "f",
      new Blob([new Uint8Array([0, 13, 10, 45, 45, 255])], { type: "x/y" }),
      "n.bin",
    );
    const request = new Request("http://x/", { method: "POST", body: form });
    const parts = parseMultipart(
      Buffer.from(await request.arrayBuffer()),
      request.headers.get("content-type")!,
    );
    expect(parts.map((p) => [p.name, p.fileName, p.contentType])).toEqual([
      ["a", null, null],
      ["f", "n.bin", "x/y"],
    ]);
    expect([...parts[1]!.data]).toEqual([0, 13, 10, 45, 45, 255]);
  });
});
