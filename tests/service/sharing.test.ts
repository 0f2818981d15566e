// @vitest-environment node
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

async function cloudRecording(token: string, id: string) {
  const form = new FormData();
  form.append(
    "audio_file",
    new Blob([new Uint8Array([1, 2, 3, 4])]),
    "recording.wav",
  );
  form.append("file_name", "Weekly");
  form.append("file_tags", "a");
  form.append("cloud_provider", "s3");
  form.append(
    "transcript_data",
    JSON.stringify({
      segments: [[0, 1, "A", "Ship it."]],
      summary: "We ship.",
      action_items: null,
    }),
  );
  form.append("duration", "12");
  form.append("language", "english");
  form.append("existing_recording_id", id);
  form.append("recording_type", "live");
  form.append("idempotency_key", `k-${id}`);
  expect(
    (await postForm("/api/database/cloud/upload", token, form)).status,
  ).toBe(200);
}

const tokenOf = (link: unknown) =>
  String(dig(link, "data", "deeplink_url"))
    .split("/")
    .pop()!;

describe("share links", () => {
  it("shares a cloud recording publicly; regenerating revokes the old token", async () => {
    const owner = await get().signIn(SEED_EMAILS.individual);
    const other = await get().signIn(SEED_EMAILS.termsPending);
    await cloudRecording(owner.token, "rec-1");
    const first = await get().call("POST", "/api/sharing/generate", {
      token: owner.token,
      body: { recording_id: "rec-1", expires_in_hours: 24 },
    });
    expect(dig(first.body, "data", "is_public")).toBe(true);
    const view = await get().call(
      "GET",
      `/api/sharing/view/${tokenOf(first.body)}`,
      { token: other.token },
    );
    expect(dig(view.body, "data", "title")).toBe("Weekly");
    expect(dig(view.body, "data", "transcript_data", "summary")).toBe(
      "We ship.",
    );
    const again = await get().call("POST", "/api/sharing/generate", {
      token: owner.token,
      body: { recording_id: "rec-1", expires_in_hours: 24, regenerate: true },
    });
    expect(tokenOf(again.body)).not.toBe(tokenOf(first.body));
    expect(
      (
        await get().call("GET", `/api/sharing/view/${tokenOf(first.body)}`, {
          token: other.token,
        })
      ).status,
    ).toBe(404);
  });

  it("lets only listed addresses open a restricted link, and no one an expired one", async () => {
    const owner = await get().signIn(SEED_EMAILS.individual);
    const listed = await get().signIn(SEED_EMAILS.termsPending);
    const stranger = await get().signIn(SEED_EMAILS.enterpriseMember);
    await cloudRecording(owner.token, "rec-2");
    const link = await get().call("POST", "/api/sharing/generate", {
      token: owner.token,
      body: {
        recording_id: "rec-2",
        expires_in_hours: 24,
        allowed_emails: [SEED_EMAILS.termsPending, SEED_EMAILS.individual],
      },
    });
    const token = tokenOf(link.body);
    expect(
      (
        await get().call("GET", `/api/sharing/view/${token}`, {
          token: listed.token,
        })
      ).status,
    ).toBe(200);
    expect(
      (
        await get().call("GET", `/api/sharing/view/${token}`, {
          token: stranger.token,
        })
      ).status,
    ).toBe(403);
    await get().call("POST", `/__test/shares/${token}/expire`);
    expect(
      (
        await get().call("GET", `/api/sharing/view/${token}`, {
          token: listed.token,
        })
      ).status,
    ).toBe(404);
    expect(
      dig(
        (
          await get().call("GET", "/api/sharing/recording/rec-2", {
            token: owner.token,
          })
        ).body,
        "data",
      ),
    ).toBeNull();
  });

  it("uploads a local recording with its share request and serves those bytes", async () => {
    const owner = await get().signIn(SEED_EMAILS.individual);
    const registered = await get().call("POST", "/api/database/upload", {
      token: owner.token,
      body: {
        id: "loc-1",
        file_name: "Local one",
        file_url: "/home/u/a.mp3",
        transcript_location: "/home/u/t.json",
        duration: 3,
      },
    });
    expect(registered.status).toBe(200);
    const form = new FormData();
    const bytes = new Uint8Array(5000).map((_, i) => i % 251);
    form.append(
      "recording_file",
      new Blob([bytes], { type: "audio/mpeg" }),
      "recording.mp3",
    );
    form.append(
      "transcript_text",
      JSON.stringify({
        segments: [[0, 1, "", "Hello there"]],
        summary: "Greeting",
      }),
    );
    form.append("title", "Local one");
    form.append("duration", "3");
    form.append("expires_in_hours", "24");
    form.append("recording_id", "loc-1");
    const shared = await postForm(
      "/api/sharing/upload-and-share",
      owner.token,
      form,
    );
    expect(shared.status).toBe(200);
    const view = await get().call(
      "GET",
      `/api/sharing/view/${tokenOf(shared.body)}`,
      { token: owner.token },
    );
    const audio = await fetch(String(dig(view.body, "data", "file_url")));
    expect(audio.headers.get("content-type")).toBe("audio/mpeg");
    expect(new Uint8Array(await audio.arrayBuffer())).toEqual(bytes);
    expect(dig(view.body, "data", "transcript_data", "summary")).toBe(
      "Greeting",
    );
  });
});
