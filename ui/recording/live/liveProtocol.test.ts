import { describe, expect, it, vi } from "vitest";
import { readLiveResult } from "./liveResult";
import { openSocket } from "./liveSocket";
import {
  languageCodesToTry,
  liveSubprotocols,
  liveTranscriptionUrl,
} from "./liveUrl";

describe("live socket address", () => {
  it("takes the configured host, the fixed path and the query in order", () => {
    const url = liveTranscriptionUrl(
      "de",
      "wss://stream.example.test:8443/other/path",
    );
    expect(url).toBe(
      "wss://stream.example.test:8443/v1/listen?model=nova-3&language=de&punctuate=true" +
        "&smart_format=true&interim_results=true&vad_events=false&endpointing=10" +
        "&encoding=linear16&sample_rate=16000&channels=1",
    );
  });

  it("form-encodes the language code", () => {
    expect(
      liveTranscriptionUrl("zh-TW&x", "ws://127.0.0.1:1/v1/listen"),
    ).toContain("language=zh-TW%26x&");
  });

  it("sends the key as the second subprotocol, never in the URL", async () => {
    expect(liveSubprotocols("k3y")).toEqual(["bearer", "k3y"]);
    // What the socket is opened with, for a given key.
    const opened: { url: string; protocols: string[] }[] = [];
    const socket = {} as WebSocket;
    const opening = openSocket(
      "k3y",
      "en",
      { onMessage: () => undefined, onClosed: () => undefined },
      (url, protocols) => {
        opened.push({ url, protocols });
        return socket;
      },
    );
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    socket.onclose?.({ code: 1006, reason: "" } as CloseEvent);
    await expect(opening).rejects.toThrow();
    vi.restoreAllMocks();
    expect(opened).toHaveLength(1);
    expect(opened[0]!.protocols).toEqual(["bearer", "k3y"]);
    expect(opened[0]!.url).toBe(liveTranscriptionUrl("en"));
    expect(opened[0]!.url).not.toContain("k3y");
  });

  it.each([
    ["en", ["en"]],
    ["en-GB", ["en-GB"]],
    ["multi", ["multi"]],
    ["de", ["de", "multi"]],
  ])("%s tries %j", (code, codes) => {
    expect(languageCodesToTry(code)).toEqual(codes);
  });
});

const result = (
  fields: Record<string, unknown>,
  transcript: unknown = "hi there",
) => JSON.stringify({ channel: { alternatives: [{ transcript }] }, ...fields });

describe("reading a result", () => {
  it.each<[string, unknown, number, unknown]>([
    ["not JSON", "{oops", 0, null],
    ["binary data", new ArrayBuffer(4), 0, null],
    ["no channel", JSON.stringify({ type: "Metadata" }), 0, null],
    ["empty transcript", result({ is_final: true }, ""), 0, null],
    [
      "interim",
      result({ is_final: false, start: 1 }),
      0,
      { kind: "interim", text: "hi there" },
    ],
    [
      "final with times",
      result({ is_final: true, start: 1.5, duration: 2 }),
      0,
      {
        kind: "final",
        text: "hi there",
        segment: { text: "hi there", start: 1.5, end: 3.5 },
      },
    ],
    [
      "final without duration has no end",
      result({ is_final: true, start: 1.5 }),
      0,
      {
        kind: "final",
        text: "hi there",
        segment: { text: "hi there", start: 1.5 },
      },
    ],
    [
      "final without times",
      result({ is_final: true }),
      0,
      { kind: "final", text: "hi there", segment: { text: "hi there" } },
    ],
    [
      "a reconnected socket's times move to the recording's time line",
      result({ is_final: true, start: 0.5, duration: 1 }),
      42,
      {
        kind: "final",
        text: "hi there",
        segment: { text: "hi there", start: 42.5, end: 43.5 },
      },
    ],
  ])("%s", (_, data, offset, expected) => {
    expect(readLiveResult(data, offset)).toEqual(expected);
  });
});
