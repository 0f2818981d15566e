// A recorder wired to scriptable parts: a microphone that emits frames on demand, fake sockets
// with a per-attempt script and a recording on-device engine. The real WAV writer is used.
import { vi } from "vitest";
import type { UserData } from "../../session/auth/userData";
import { encodeWav } from "../capture";
import type { OfflineTranscription } from "../offline/offlineEngine";
import { RecordingController } from "../session/recordingController";
import type {
  RecorderEnvironment,
  RecordingMicrophone,
  RecordingSaver,
} from "../session/recorderEnvironment";
import { useRecordingStore } from "../store/recordingStore";
import { FakeLiveSocket } from "./fakeLiveSocket";

export class FakeMicrophone implements RecordingMicrophone {
  accessError: unknown = null;
  startError: unknown = null;
  startGate: Promise<void> | null = null;
  running = false;
  muted = false;
  stops = 0;
  /** Samples the microphone still holds: `finish` hands them over as one last, short frame. */
  tail = 0;
  finishError: unknown = null;
  private onFrame: ((frame: Int16Array) => void) | null = null;

  async requestAccess(): Promise<void> {
    if (this.accessError) throw this.accessError;
  }

  async start(onFrame: (frame: Int16Array) => void): Promise<void> {
    if (this.startGate) await this.startGate;
    if (this.startError) throw this.startError;
    this.onFrame = onFrame;
    this.running = true;
    this.muted = false;
  }

  setMuted(muted: boolean): void {
    this.muted = muted;
  }

  async finish(): Promise<void> {
    await Promise.resolve();
    if (this.finishError) throw this.finishError;
    if (this.running && this.tail > 0)
      this.onFrame?.(new Int16Array(this.tail).fill(1000));
    this.stop();
  }

  stop(): void {
    this.stops++;
    this.running = false;
  }

  /** Delivers `count` frames of 1600 samples, each filled with `value`, while not muted. */
  emit(count: number, value = 1000): void {
    for (let i = 0; i < count; i++) {
      if (this.running && !this.muted)
        this.onFrame?.(new Int16Array(1600).fill(value));
    }
  }
}

export type SocketScript = "open" | "refuse" | "hang";

export interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (error: unknown) => void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

export interface Harness {
  recorder: RecordingController;
  mic: FakeMicrophone;
  env: RecorderEnvironment;
  sockets: SocketScript[];
  saver: {
    save: ReturnType<typeof vi.fn>;
    saveInBackground: ReturnType<typeof vi.fn>;
    flushPendingSaves: ReturnType<typeof vi.fn>;
  };
  transcribed: { offsetSeconds: number; samples: number }[];
  path: { value: string };
  /** The page's visibility as the recorder sees it; `setHidden` tells every listener. */
  page: {
    hidden: boolean;
    listeners: Set<() => void>;
    setHidden(hidden: boolean): void;
  };
  session: { token: string | null; user: UserData | null };
}

/** Each on-device call answers one segment "device@<offset>" at the piece's start. */
async function deviceAnswer(
  wav: Uint8Array,
  offsetSeconds: number,
): Promise<OfflineTranscription> {
  const seconds = (wav.byteLength - 44) / 2 / 16000;
  return {
    text: `device@${offsetSeconds}`,
    segments: [
      {
        text: `device@${offsetSeconds}`,
        start: offsetSeconds,
        end: offsetSeconds + seconds,
      },
    ],
    durationSeconds: seconds,
  };
}

export function createHarness(
  overrides: Partial<RecorderEnvironment> = {},
): Harness {
  FakeLiveSocket.created = [];
  useRecordingStore.getState().reset();
  const mic = new FakeMicrophone();
  const sockets: SocketScript[] = [];
  const transcribed: Harness["transcribed"] = [];
  const path = { value: "/recording" };
  const page: Harness["page"] = {
    hidden: false,
    listeners: new Set(),
    setHidden(hidden) {
      page.hidden = hidden;
      for (const listener of [...page.listeners]) listener();
    },
  };
  const session: Harness["session"] = { token: "token-1", user: { id: 7 } };
  const env: RecorderEnvironment = {
    mic,
    encodeWav,
    createSocket: (url, protocols) => {
      const socket = new FakeLiveSocket(url, protocols);
      const script = sockets.shift() ?? "open";
      if (script === "open") queueMicrotask(() => socket.open());
      if (script === "refuse")
        queueMicrotask(() => socket.serverClose(4003, "refused"));
      return socket as unknown as WebSocket;
    },
    requestLiveToken: vi.fn(async () => ({ key: "live-key" })),
    registerLiveSession: vi.fn(async () => null),
    warmupOfflineModel: vi.fn(async () => {}),
    transcribeOffline: vi.fn(async (wav: Uint8Array, options) => {
      const offsetSeconds = options.offsetSeconds ?? 0;
      transcribed.push({ offsetSeconds, samples: (wav.byteLength - 44) / 2 });
      return deviceAnswer(wav, offsetSeconds);
    }),
    session: () => session,
    languageName: () => "english",
    microphonePermission: async () => "granted",
    userAgent: () => "Mozilla/5.0 (X11; Linux x86_64)",
    showAndFocusWindow: vi.fn(async () => {}),
    windowHiddenOrMinimized: vi.fn(async () => false),
    hideFloater: vi.fn(async () => {}),
    hideFloaterIfMainVisible: vi.fn(async () => {}),
    sendNotification: vi.fn(async () => {}),
    showAlert: vi.fn(),
    openContactUs: vi.fn(),
    reportDiscardedTime: vi.fn(async () => {}),
    invalidateRecordings: vi.fn(),
    currentPath: () => path.value,
    navigate: vi.fn((to: string) => {
      path.value = to;
    }),
    now: () => Date.now(),
    randomUUID: () => "meeting-1",
    pageHidden: () => page.hidden,
    onPageVisibilityChange: (listener) => {
      page.listeners.add(listener);
      return () => page.listeners.delete(listener);
    },
    ...overrides,
  };
  const recorder = new RecordingController(env);
  const saver = {
    save: vi.fn(async () => true),
    saveInBackground: vi.fn(),
    flushPendingSaves: vi.fn(async () => {}),
  };
  recorder.setSaver(saver satisfies RecordingSaver);
  return {
    recorder,
    mic,
    env,
    sockets,
    saver,
    transcribed,
    path,
    session,
    page,
  };
}

export const state = () => useRecordingStore.getState();

/** Lets queued promise work and zero-delay timers run under fake timers. */
export const settle = () => vi.advanceTimersByTimeAsync(0);
