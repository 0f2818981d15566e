// @vitest-environment node
// Commands that land while another is still running. Each row ends a first session in the middle
// of a stop or a save, starts a second one, then lets the first one's late work (the held
// on-device pass, the held disk write) finish: the second session must not feel any of it.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { OfflineTranscription } from "../offline/offlineEngine";
import { RecordingSaveJobs } from "../save/recordingSaver";
import { persistSaveJob, type RecordingSaveJob } from "../save/saveJob";
import { FakeLiveSocket } from "../testing/fakeLiveSocket";
import {
  createHarness,
  deferred,
  settle,
  state,
  type Deferred,
  type Harness,
} from "../testing/recorderHarness";

vi.mock("../save/saveJob", () => ({
  persistSaveJob: vi.fn(),
  deliverSaveJob: vi.fn(async () => "saved"),
}));
vi.mock("../../recordings/pendingSync/syncRun", () => ({
  syncPendingRecordings: vi.fn(async () => undefined),
}));

const LIVE_TEXT = "live before the drop";
const DEVICE_TEXT = "device fills the gap";
const LIMIT_SECONDS = 60;

let h: Harness;
let engine: Deferred<void>;
let disk: Deferred<void>;
let saved: RecordingSaveJob[];
let previews: string[];
let revoked: string[];

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2026, 11, 16, 10, 0, 0));
  for (const level of ["error", "warn", "info"] as const)
    vi.spyOn(console, level).mockImplementation(() => {});
  engine = deferred<void>();
  disk = deferred<void>();
  saved = [];
  previews = [];
  revoked = [];
  // The on-device engine answers only when a row lets it.
  h = createHarness({
    transcribeOffline: vi.fn(
      async (wav: Uint8Array, options): Promise<OfflineTranscription> => {
        await engine.promise;
        const start = options.offsetSeconds ?? 0;
        const seconds = (wav.byteLength - 44) / 32000;
        return {
          text: DEVICE_TEXT,
          segments: [{ text: DEVICE_TEXT, start, end: start + seconds }],
          durationSeconds: seconds,
        };
      },
    ),
  });
  h.session.user = { id: 7, max_recording_minutes: LIMIT_SECONDS / 60 };
  // The real save jobs; only the write to disk (held until a row lets it go) is replaced.
  h.recorder.setSaver(new RecordingSaveJobs(h.recorder));
  vi.mocked(persistSaveJob).mockImplementation(async (job) => {
    saved.push(job);
    await disk.promise;
    return {
      userId: "7",
      paths: { audioPath: "/a.wav", transcriptPath: "/t.json" },
      idempotencyKey: "k",
      target: { kind: "register-local" },
      parked: [],
    };
  });
  vi.spyOn(URL, "createObjectURL").mockImplementation(() => {
    previews.push(`blob:preview-${previews.length + 1}`);
    return previews[previews.length - 1];
  });
  vi.spyOn(URL, "revokeObjectURL").mockImplementation((url) => {
    revoked.push(url);
  });
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** A live session whose socket dropped: the last 1.2 s went out nowhere and wait for the device. */
async function firstSession(): Promise<void> {
  await h.recorder.start();
  const socket = FakeLiveSocket.last();
  h.mic.emit(5);
  socket.result({ is_final: true, start: 0, duration: 0.4 }, LIVE_TEXT);
  socket.serverClose(1006);
  h.mic.emit(12);
}

/** Runs until the stop-time pass waits on the held engine. */
async function untilPassHeld(): Promise<void> {
  await vi.waitFor(() => expect(h.env.transcribeOffline).toHaveBeenCalled());
  expect(state().status).toBe("stopping");
}

async function reachLimit(): Promise<void> {
  await vi.advanceTimersByTimeAsync(LIMIT_SECONDS * 1000);
}

async function secondSession(): Promise<void> {
  await h.recorder.start();
  expect(state().status).toBe("recording");
  h.mic.emit(3);
}

interface Row {
  name: string;
  saves: number;
  /** Preview URLs the first session made (each released with it); one per save unless given. */
  previews?: number;
  run(): Promise<void>;
}

const rows: Row[] = [
  {
    name: "discard during stopping",
    saves: 0,
    async run() {
      const stopping = h.recorder.stop();
      await untilPassHeld();
      await h.recorder.discard();
      expect(state()).toMatchObject({ status: "idle", segments: [] });
      await secondSession();
      engine.resolve();
      disk.resolve();
      await stopping;
    },
  },
  {
    name: "discard during finalizing",
    saves: 1,
    async run() {
      await reachLimit();
      await untilPassHeld();
      engine.resolve();
      await vi.waitFor(() => expect(state().status).toBe("finalizing"));
      await h.recorder.discard();
      // A second session may start only once the save has the recording on disk.
      await h.recorder.start();
      disk.resolve();
      await vi.waitFor(() => expect(state().status).toBe("idle"));
      await secondSession();
    },
  },
  {
    name: "stop while reviewing",
    saves: 1,
    async run() {
      disk.resolve();
      engine.resolve();
      await h.recorder.stop();
      expect(state().status).toBe("reviewing");
      await h.recorder.stop();
      h.recorder.saveInBackground("Weekly");
      await vi.waitFor(() => expect(state().status).toBe("idle"));
      await secondSession();
    },
  },
  {
    name: "stop while stopping",
    saves: 1,
    async run() {
      disk.resolve();
      const first = h.recorder.stop();
      await untilPassHeld();
      const second = h.recorder.stop();
      engine.resolve();
      await Promise.all([first, second]);
      expect(state().status).toBe("reviewing");
      h.recorder.saveInBackground("Weekly");
      await vi.waitFor(() => expect(state().status).toBe("idle"));
      await secondSession();
    },
  },
  {
    name: "resume while stopping",
    saves: 1,
    async run() {
      disk.resolve();
      const stopping = h.recorder.stop();
      await untilPassHeld();
      await h.recorder.resume();
      expect(state().status).toBe("stopping");
      engine.resolve();
      await stopping;
      expect(state().status).toBe("reviewing");
      h.recorder.saveInBackground("Weekly");
      await vi.waitFor(() => expect(state().status).toBe("idle"));
      await secondSession();
    },
  },
  {
    name: "widget Stop during the limit stop",
    saves: 1,
    async run() {
      disk.resolve();
      await reachLimit();
      await untilPassHeld();
      const widgetStop = h.recorder.stopAndAutoSave();
      await settle();
      engine.resolve();
      await widgetStop;
      await vi.waitFor(() => expect(state().status).toBe("idle"));
      await secondSession();
    },
  },
  {
    name: "discard while the limit stop asks whether the window shows",
    saves: 0,
    previews: 1,
    async run() {
      disk.resolve();
      const asked = deferred<boolean>();
      vi.mocked(h.env.windowHiddenOrMinimized).mockImplementation(
        () => asked.promise,
      );
      await reachLimit();
      await untilPassHeld();
      engine.resolve();
      await vi.waitFor(() =>
        expect(h.env.windowHiddenOrMinimized).toHaveBeenCalled(),
      );
      await h.recorder.discard();
      await secondSession();
      asked.resolve(true);
    },
  },
];

describe("commands that overlap", () => {
  it.each(rows.map((row) => [row.name, row] as const))("%s", async (_, row) => {
    await firstSession();
    await row.run();
    // Whatever of the first session was still under way has finished by now.
    await vi.advanceTimersByTimeAsync(5_000);

    expect(saved).toHaveLength(row.saves);
    for (const job of saved)
      expect(job.segments.map((s) => s.text)).toEqual([LIVE_TEXT, DEVICE_TEXT]);
    expect(h.env.transcribeOffline).toHaveBeenCalledTimes(1);

    // The second session is as it began: recording, its own frames, nothing of the first.
    expect(state()).toMatchObject({
      status: "recording",
      segments: [],
      processingMessage: null,
      previewUrl: null,
    });
    expect(h.recorder.recordedSamples).toBe(3 * 1600);
    expect(h.recorder.stopping).toBe(false);
    expect(h.mic.running).toBe(true);

    // One preview at most for the first session, and it was released with it.
    expect(previews).toHaveLength(row.previews ?? row.saves);
    expect(revoked).toEqual(expect.arrayContaining(previews));

    await h.recorder.discard();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(vi.getTimerCount()).toBe(0);
    expect(FakeLiveSocket.created.filter((s) => s.readyState < 2)).toHaveLength(
      0,
    );
  });
});
