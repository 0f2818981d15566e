// @vitest-environment node
import { describe, expect, it } from "vitest";
import { multipartBytes } from "./multipartBytes";

describe("multipartBytes", () => {
  it("is read back by a standard form parser with the file's bytes and name", async () => {
    const bytes = new Uint8Array([0, 1, 2, 255, 13, 10]);
    const { body, contentType } = multipartBytes([
      { name: "audio_file", fileName: 'Team "sync".wav', bytes },
    ]);
    const form = await new Response(body as Uint8Array<ArrayBuffer>, {
      headers: { "content-type": contentType },
    }).formData();
    const file = form.get("audio_file") as File;
    expect(file.name).toBe('Team "sync".wav');
    expect(new Uint8Array(await file.arrayBuffer())).toEqual(bytes);
  });
});
