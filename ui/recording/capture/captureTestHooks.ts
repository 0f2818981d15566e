// A page-level capture the end-to-end tests and benchmarks drive through the real audio graph.
import { MicrophoneCapture } from "./microphoneCapture";

interface Collected {
  capture: MicrophoneCapture;
  frames: Int16Array[];
  levels: number[];
  firstFrameAt: number | null;
}

let current: Collected | null = null;

function base64Of(frames: readonly Int16Array[]): string {
  let text = "";
  for (const f of frames) {
    const bytes = new Uint8Array(f.buffer, f.byteOffset, f.byteLength);
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    }
  }
  return btoa(text);
}

export const captureTestHooks = {
  /** The page's permission query for the microphone ("granted", "denied", "prompt"). */
  async permissionState(): Promise<string> {
    return (
      await navigator.permissions.query({
        name: "microphone" as PermissionName,
      })
    ).state;
  },

  /** Starts a capture that keeps every frame; answers null, or the failure's name and message. */
  async start(): Promise<{ name: string; message: string } | null> {
    captureTestHooks.stop();
    const collected: Collected = {
      capture: new MicrophoneCapture(),
      frames: [],
      levels: [],
      firstFrameAt: null,
    };
    current = collected;
    try {
      await collected.capture.start(
        (frame) => {
          collected.firstFrameAt ??= performance.now();
          collected.frames.push(frame);
        },
        (level) => collected.levels.push(level),
      );
      return null;
    } catch (error) {
      collected.capture.stop();
      current = null;
      const e = error as { name?: unknown; message?: unknown };
      return {
        name: String(e?.name ?? "Error"),
        message: String(e?.message ?? error),
      };
    }
  },

  setMuted(muted: boolean): void {
    current?.capture.setMuted(muted);
  },

  /** Frames and levels so far. */
  counts(): { frames: number; levels: number } {
    return {
      frames: current?.frames.length ?? 0,
      levels: current?.levels.length ?? 0,
    };
  },

  /** Ends the capture; answers its frame sizes, levels and every sample as base64 PCM16. */
  stop(): {
    frameSizes: number[];
    frames: number;
    maxLevel: number;
    pcm: string;
  } | null {
    const collected = current;
    current = null;
    if (!collected) return null;
    collected.capture.stop();
    return {
      frameSizes: [...new Set(collected.frames.map((f) => f.length))],
      frames: collected.frames.length,
      maxLevel: collected.levels.reduce((a, b) => Math.max(a, b), 0),
      pcm: base64Of(collected.frames),
    };
  },
};
