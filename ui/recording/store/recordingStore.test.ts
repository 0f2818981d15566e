import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useRecordingStore } from "./recordingStore";
import type { SessionAttachment } from "./recordingTypes";

const revoked: string[] = [];

function photo(id: string): SessionAttachment {
  return {
    id,
    fileName: `${id}.png`,
    contentType: "image/png",
    bytes: new Uint8Array([1]),
    timestampSec: 3,
    previewUrl: `blob:${id}`,
  };
}

beforeEach(() => {
  revoked.length = 0;
  vi.stubGlobal(
    "URL",
    Object.assign(URL, {
      revokeObjectURL: (url: string) => revoked.push(url),
    }),
  );
  useRecordingStore.getState().reset();
  useRecordingStore.getState().setSaveFailure(null);
  revoked.length = 0;
});
afterEach(() => vi.unstubAllGlobals());

describe("recording store", () => {
  it("joins finals with one space, clears the interim text and keeps segments", () => {
    const s = useRecordingStore.getState();
    s.setInterim("hel");
    s.appendFinal("hello", { text: "hello", start: 0, end: 1 });
    s.setInterim("wor");
    s.appendFinal("world");
    const after = useRecordingStore.getState();
    expect(after.finalText).toBe("hello world");
    expect(after.interimText).toBe("");
    expect(after.segments).toEqual([{ text: "hello", start: 0, end: 1 }]);
  });

  it("replaceSegments rebuilds the final text from the list", () => {
    const s = useRecordingStore.getState();
    s.appendFinal("old");
    s.setInterim("pending");
    s.replaceSegments([
      { text: "a", start: 0 },
      { text: "b", start: 1 },
    ]);
    const after = useRecordingStore.getState();
    expect([after.finalText, after.interimText]).toEqual(["a b", ""]);
  });

  it("keeps only the last 200 level values", () => {
    for (let i = 0; i < 250; i++)
      useRecordingStore.getState().pushAudioLevel(i);
    const levels = useRecordingStore.getState().audioLevels;
    expect(levels).toHaveLength(200);
    expect([levels[0], levels[199]]).toEqual([50, 249]);
  });

  it("sets the error and micBlocked together", () => {
    useRecordingStore.getState().setError("blocked", true);
    useRecordingStore.getState().setError("other");
    const { error, micBlocked } = useRecordingStore.getState();
    expect([error, micBlocked]).toEqual(["other", false]);
  });

  it("releases a removed photo's preview", () => {
    const s = useRecordingStore.getState();
    s.addSessionAttachment(photo("a"));
    s.addSessionAttachment(photo("b"));
    s.removeSessionAttachment("a");
    s.removeSessionAttachment("missing");
    expect(
      useRecordingStore.getState().sessionAttachments.map((a) => a.id),
    ).toEqual(["b"]);
    expect(revoked).toEqual(["blob:a"]);
  });

  it("reset keeps the save failure, releases photos and leaves the preview to its owner", () => {
    const s = useRecordingStore.getState();
    s.setStatus("reviewing");
    s.setPreviewUrl("blob:wav");
    s.addSessionAttachment(photo("a"));
    s.setSaveFailure({ recordingName: "Weekly", message: "Offline" });
    s.setTranscriptNotice("notice");
    s.setProcessingMessage("working");
    s.reset();
    const after = useRecordingStore.getState();
    expect(after).toMatchObject({
      status: "idle",
      previewUrl: null,
      sessionAttachments: [],
      transcriptNotice: null,
      processingMessage: null,
      saveFailure: { recordingName: "Weekly", message: "Offline" },
    });
    expect(revoked).toEqual(["blob:a"]);
  });
});
