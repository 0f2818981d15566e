import { renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const reads: string[] = [];
vi.mock("../../recordings/local/localFolder", () => ({
  readLocalAudio: vi.fn(async (path: string) => {
    reads.push(path);
    return path.endsWith("unreadable.wav") ? null : new Uint8Array([1, 2, 3]);
  }),
}));

const { useAudioPlayer } = await import("./useAudioPlayer");
const { heldLocalAudioCount } = await import("./localAudioUrls");

let made = 0;
const live = new Set<string>();
beforeEach(() => {
  made = 0;
  reads.length = 0;
  live.clear();
  URL.createObjectURL = vi.fn(() => {
    const url = `blob:app/${++made}`;
    live.add(url);
    return url;
  });
  URL.revokeObjectURL = vi.fn((url: string) => {
    live.delete(url);
  });
});
afterEach(() => vi.clearAllMocks());

const PATH = "/home/u/Downloads/TavroNotes/1/r/recording.wav";

function player(localPath: string | null, audioUrl: string | null = null) {
  return renderHook(
    (props: { localPath: string | null; audioUrl: string | null }) =>
      useAudioPlayer(props.audioUrl, props.localPath, "recording.wav"),
    { initialProps: { localPath, audioUrl } },
  );
}

describe("useAudioPlayer with a local file", () => {
  it("keeps one address for the file across re-reads of the content", async () => {
    const { result, rerender, unmount } = player(PATH);
    await waitFor(() => expect(result.current.playable).toBe("blob:app/1"));
    // A re-read hands the same path over again in a new content object.
    rerender({ localPath: `${PATH}`, audioUrl: null });
    rerender({ localPath: PATH, audioUrl: null });
    expect(result.current.bind.src).toBe("blob:app/1");
    expect(made).toBe(1);
    expect(reads).toEqual([PATH]);
    unmount();
    await waitFor(() => expect(live.size).toBe(0));
    expect(heldLocalAudioCount()).toBe(0);
  });

  it("shares one address between players of the same file and lets it go with the last", async () => {
    const first = player(PATH);
    const second = player(PATH);
    await waitFor(() =>
      expect(second.result.current.playable).toBe("blob:app/1"),
    );
    expect(first.result.current.playable).toBe("blob:app/1");
    first.unmount();
    await Promise.resolve();
    expect(live.has("blob:app/1")).toBe(true);
    second.unmount();
    await waitFor(() => expect(live.size).toBe(0));
    expect(made).toBe(1);
  });

  it("lets go of an address that was still being made when the player went away", async () => {
    const { unmount } = player(PATH);
    unmount();
    await waitFor(() => expect(made).toBe(1));
    await waitFor(() => expect(live.size).toBe(0));
    expect(heldLocalAudioCount()).toBe(0);
  });

  it("tells when the local file could not be read", async () => {
    const { result } = player("/home/u/unreadable.wav");
    expect(result.current.localUnreadable).toBe(false);
    await waitFor(() => expect(result.current.localUnreadable).toBe(true));
    expect(result.current.playable).toBeNull();
  });

  it("plays an address that is no local file as it is", () => {
    const { result } = player(null, "https://objects.example/a.wav");
    expect(result.current.playable).toBe("https://objects.example/a.wav");
    expect(made).toBe(0);
  });
});
