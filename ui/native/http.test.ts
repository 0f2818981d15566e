import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "./testing/fakeShell";
import { encodeFormData, nativeFetch } from "./http";

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
  shell.answers.set("http|fetch", () => 7);
  shell.answers.set("http|fetch_send", () => ({
    status: 201,
    statusText: "Created",
    url: "https://api.example/final",
    headers: [["content-type", "application/json"]],
    rid: 7,
  }));
  shell.answers.set("http|fetch_read_body", () =>
    new TextEncoder().encode('{"data":{"id":3}}'),
  );
});
afterEach(() => shell.restore());

describe("nativeFetch", () => {
  it("sends a body as raw bytes with its settings in x-tn-args and answers a standard Response", async () => {
    const form = new FormData();
    form.append("name", "meeting");
    const response = await nativeFetch("https://api.example/upload", {
      method: "post",
      headers: { Authorization: "Bearer t" },
      body: form,
    });
    expect(response.ok).toBe(true);
    expect(response.status).toBe(201);
    expect(response.url).toBe("https://api.example/final");
    expect(await response.json()).toEqual({ data: { id: 3 } });

    const call = shell.callsTo("plugin:http|fetch")[0];
    const sent = new TextDecoder().decode(
      (call.args as { bytes: Uint8Array }).bytes,
    );
    expect(sent).toContain('name="name"');
    expect(sent).toContain("meeting");
    const settings = JSON.parse(
      decodeURIComponent(call.headers["x-tn-args"]),
    ) as {
      clientConfig: {
        method: string;
        url: string;
        headers: [string, string][];
      };
    };
    expect(settings.clientConfig.method).toBe("POST");
    expect(settings.clientConfig.url).toBe("https://api.example/upload");
    expect(settings.clientConfig.headers).toContainEqual([
      "authorization",
      "Bearer t",
    ]);
    expect(
      settings.clientConfig.headers.find(([n]) => n === "content-type")?.[1],
    ).toMatch(/^multipart\/form-data; boundary=/);
    expect(shell.callsTo("plugin:http|fetch_send").map((c) => c.args)).toEqual([
      { rid: 7 },
    ]);
  });

  it("sends a request without a body as JSON settings", async () => {
    await nativeFetch("https://cdn.example/audio.wav");
    expect(shell.callsTo("plugin:http|fetch")[0].args).toEqual({
      clientConfig: {
        method: "GET",
        url: "https://cdn.example/audio.wav",
        headers: [],
      },
    });
  });

  it("passes a refusal through as a non-ok answer", async () => {
    shell.answers.set("http|fetch_send", () => ({
      status: 413,
      statusText: "Too Large",
      url: "u",
      headers: [],
      rid: 7,
    }));
    shell.answers.set("http|fetch_read_body", () => new Uint8Array());
    const response = await nativeFetch("https://api.example/upload", {
      method: "POST",
      body: "x",
    });
    expect(response.ok).toBe(false);
    expect(response.status).toBe(413);
  });
});

describe("encodeFormData", () => {
  it("writes each field and a file's bytes unchanged between its boundaries", async () => {
    const audio = new Uint8Array(70000).map((_, i) => (i * 31) % 256);
    const form = new FormData();
    form.append("upload_id", "u-1");
    form.append(
      "chunk_file",
      new Blob([audio], { type: "audio/wav" }),
      'a"b.wav',
    );
    const { bytes, contentType } = await encodeFormData(form);
    const boundary = contentType.split("boundary=")[1]!;
    expect(contentType.startsWith("multipart/form-data; boundary=")).toBe(true);
    const text = new TextDecoder("latin1").decode(bytes);
    const fileHead =
      `--${boundary}\r\nContent-Disposition: form-data; name="chunk_file"; filename="a%22b.wav"\r\n` +
      "Content-Type: audio/wav\r\n\r\n";
    const head =
      `--${boundary}\r\nContent-Disposition: form-data; name="upload_id"\r\n\r\nu-1\r\n` +
      fileHead;
    expect(text.startsWith(head)).toBe(true);
    expect(bytes.subarray(head.length, head.length + audio.length)).toEqual(
      audio,
    );
    expect(text.slice(head.length + audio.length)).toBe(
      `\r\n--${boundary}--\r\n`,
    );
  });
});
