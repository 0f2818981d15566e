// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  CONNECTION_LOST_NOTICE,
  MULTI_LANGUAGE_NOTICE,
  SOCKET_UNAVAILABLE_NOTICE,
} from "../live/liveNotices";
import type { RecordingStatus } from "../store/recordingTypes";
import { FakeLiveSocket } from "../testing/fakeLiveSocket";
import {
  createHarness,
  deferred,
  settle,
  state,
  type Harness,
} from "../testing/recorderHarness";
import { MIC_BLOCKED_TEXT, MIC_MISSING_TEXT } from "./micPermissionError";
import {
  EXIT_PASS_BUDGET_MS,
  OFFLINE_MODE_NOTICE,
} from "./recordingController";

let h: Harness;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2026, 11, 16, 10, 0, 0));
  for (const level of ["error", "warn", "info"] as const) {
    vi.spyOn(console, level).mockImplementation(() => {});
  }
  h = createHarness();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function startLive(): Promise<FakeLiveSocket> {
  await h.recorder.start();
  expect(state().status).toBe("recording");
  return FakeLiveSocket.last();
}

/** Finishes capture, answering the close-stream message like the service does. */
async function stopAnswered(socket: FakeLiveSocket | null): Promise<void> {
  const stopping = h.recorder.stop();
  await settle();
  if (socket && socket.readyState === 1) socket.serverClose(1000);
  await stopping;
}

describe("a live recording", () => {
  it("streams frames, keeps alive while paused, closes the stream and builds the WAV", async () => {
    const socket = await startLive();
    expect(socket.url).toContain("language=en&");
    expect(h.env.sendNotification).toHaveBeenCalledWith(
      "Recording started",
      "Live transcription is active.",
    );
    h.mic.emit(3);
    expect(socket.frames().map((f) => f.byteLength)).toEqual([
      3200, 3200, 3200,
    ]);

    h.recorder.pause();
    expect([state().status, h.mic.muted]).toEqual(["paused", true]);
    await vi.advanceTimersByTimeAsync(7_999);
    expect(socket.texts()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(socket.texts()).toEqual(['{"type":"KeepAlive"}']);

    await h.recorder.resume();
    expect([state().status, h.mic.muted]).toEqual(["recording", false]);
    expect(FakeLiveSocket.created).toHaveLength(1);
    h.mic.emit(2);
    socket.result({ is_final: true, start: 0, duration: 0.5 }, "hello there");

    await stopAnswered(socket);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(socket.texts()).toEqual([
      '{"type":"KeepAlive"}',
      '{"type":"CloseStream"}',
    ]);
    expect(state()).toMatchObject({
      status: "reviewing",
      finalText: "hello there",
    });
    expect(h.recorder.cachedWav?.size).toBe(44 + 2 * 5 * 1600);
    expect(state().previewUrl).toMatch(/^blob:/);
    expect(h.transcribed).toEqual([]);
  });

  it.each([
    ["while recording", () => {}],
    ["while paused", () => h.recorder.pause()],
  ])(
    "stop takes the microphone's last, short frame: it goes out before the close and into the WAV (%s)",
    async (_, arrange) => {
      const socket = await startLive();
      h.mic.emit(3);
      arrange();
      h.mic.tail = 700;
      await stopAnswered(socket);
      expect(
        socket.sent.map((m) => (typeof m === "string" ? m : m.byteLength)),
      ).toEqual([3200, 3200, 3200, 1400, '{"type":"CloseStream"}']);
      expect(h.recorder.recordedSamples).toBe(3 * 1600 + 700);
      expect(h.recorder.cachedWav?.size).toBe(44 + 2 * (3 * 1600 + 700));
    },
  );

  it("stop resolves only once the main window is forward and the widget hidden", async () => {
    const socket = await startLive();
    h.mic.emit(1);
    const windowCalls: Array<() => void> = [];
    const held = () =>
      new Promise<void>((resolve) => windowCalls.push(() => resolve()));
    vi.mocked(h.env.showAndFocusWindow).mockImplementationOnce(held);
    vi.mocked(h.env.hideFloater).mockImplementationOnce(held);
    let stopped = false;
    const stopping = h.recorder.stop().then(() => {
      stopped = true;
    });
    await settle();
    socket.serverClose(1000);
    await vi.waitFor(() => expect(windowCalls).toHaveLength(2));
    await settle();
    expect([state().status, stopped]).toEqual(["reviewing", false]);
    windowCalls[0]!();
    await settle();
    expect(stopped).toBe(false);
    windowCalls[1]!();
    await stopping;
    expect(stopped).toBe(true);
  });

  it("a microphone that fails to hand over its last audio still leaves every frame it gave for review", async () => {
    const socket = await startLive();
    h.mic.emit(3);
    h.mic.finishError = new Error("audio graph gone");
    await stopAnswered(socket);
    expect(state().status).toBe("reviewing");
    expect(h.recorder.cachedWav?.size).toBe(44 + 2 * 3 * 1600);
    expect(h.mic.running).toBe(false);
  });

  it("shifts a reconnected socket's results by its first frame and fills the gap on the device", async () => {
    const first = await startLive();
    h.mic.emit(10); // 0 .. 16000 live
    first.result({ is_final: true, start: 0.5, duration: 0.3 }, "first");
    first.serverClose(1011, "dropped");
    expect(state().transcriptNotice).toBe(CONNECTION_LOST_NOTICE);
    h.mic.emit(10); // 16000 .. 32000 unsent
    h.recorder.pause();
    await h.recorder.resume();
    const second = FakeLiveSocket.last();
    expect(second).not.toBe(first);
    expect(h.env.requestLiveToken).toHaveBeenCalledTimes(2);
    expect(state().transcriptNotice).toBeNull();
    h.mic.emit(5); // 32000 .. 40000 on the new socket
    second.result({ is_final: true, start: 0.2, duration: 0.3 }, "second");
    expect(state().segments.at(-1)).toEqual({
      text: "second",
      start: 2.2,
      end: 2.5,
    });

    await stopAnswered(second);
    expect(h.transcribed).toEqual([{ offsetSeconds: 1, samples: 16000 }]);
    expect(state().segments.map((s) => [s.text, s.start])).toEqual([
      ["first", 0.5],
      ["device@1", 1],
      ["second", 2.2],
    ]);
  });

  it("falls back to the multi-language model and says so", async () => {
    h = createHarness({ languageName: () => "german" });
    h.sockets.push("refuse", "open");
    await h.recorder.start();
    expect(
      FakeLiveSocket.created.map((s) =>
        new URL(s.url).searchParams.get("language"),
      ),
    ).toEqual(["de", "multi"]);
    expect(h.recorder.languageCode).toBe("multi");
    expect(state().transcriptNotice).toBe(MULTI_LANGUAGE_NOTICE);
  });

  it("sends no keep-alive after a stop while paused", async () => {
    const socket = await startLive();
    h.recorder.pause();
    await stopAnswered(socket);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(socket.texts()).toEqual(['{"type":"CloseStream"}']);
  });

  it("runs one finishCapture at a time", async () => {
    const socket = await startLive();
    h.mic.emit(1);
    const a = h.recorder.finishCapture();
    const b = h.recorder.finishCapture();
    await settle();
    socket.serverClose(1000);
    await Promise.all([a, b]);
    expect(socket.texts()).toEqual(['{"type":"CloseStream"}']);
    expect(state().status).toBe("reviewing");
  });
});

describe("start checks and failures", () => {
  it.each<[string, () => void]>([
    [
      "organisation storage not chosen",
      () => {
        h.session.user = {
          id: 7,
          effective_plan: "enterprise",
          storage_setup_required: true,
          is_enterprise_admin: true,
        };
      },
    ],
    [
      "not signed in",
      () => {
        h.session.token = null;
      },
    ],
  ])("%s: brings the window forward and starts nothing", async (_, arrange) => {
    arrange();
    await h.recorder.start();
    expect(state().status).toBe("idle");
    expect(h.env.showAndFocusWindow).toHaveBeenCalled();
    expect(h.mic.running).toBe(false);
    expect(h.env.requestLiveToken).not.toHaveBeenCalled();
  });

  it.each<[string, string, string, boolean]>([
    ["NotFoundError", "no device", MIC_MISSING_TEXT, false],
    ["DevicesNotFoundError", "no device", MIC_MISSING_TEXT, false],
    [
      "NotAllowedError",
      "Microphone permission is denied",
      MIC_BLOCKED_TEXT,
      true,
    ],
    ["AbortError", "busy", MIC_BLOCKED_TEXT, true],
  ])(
    "a microphone %s gives its own text",
    async (name, message, text, blocked) => {
      h.mic.accessError = Object.assign(new Error(message), { name });
      await h.recorder.start();
      expect(state()).toMatchObject({
        status: "idle",
        error: text,
        micBlocked: blocked,
      });
      expect(h.mic.stops).toBe(1);
      expect(h.env.requestLiveToken).not.toHaveBeenCalled();
    },
  );

  it("closes the socket of a start that failed afterwards", async () => {
    h.mic.startError = new Error("audio graph failed");
    await h.recorder.start();
    expect(state()).toMatchObject({
      status: "idle",
      error: "audio graph failed",
      micBlocked: false,
    });
    expect(FakeLiveSocket.last().closedByPage).toBe(1);
    expect(h.recorder.socket).toBeNull();
  });

  it("brings a refused permission prompt forward outside macOS only", async () => {
    h = createHarness({ microphonePermission: async () => "prompt" });
    await h.recorder.start();
    expect(h.env.showAndFocusWindow).toHaveBeenCalledTimes(1);
    h = createHarness({
      microphonePermission: async () => "prompt",
      userAgent: () => "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_6)",
    });
    await h.recorder.start();
    expect(h.env.showAndFocusWindow).not.toHaveBeenCalled();
  });
});

describe("a start while another recording is under way", () => {
  it.each<RecordingStatus>([
    "connecting",
    "recording",
    "paused",
    "stopping",
    "reviewing",
    "finalizing",
  ])("is refused while %s and brings the window forward", async (status) => {
    state().setStatus(status);
    state().appendFinal("kept");
    await h.recorder.start();
    expect(state()).toMatchObject({ status, finalText: "kept" });
    expect(h.env.showAndFocusWindow).toHaveBeenCalled();
    expect(h.env.requestLiveToken).not.toHaveBeenCalled();
  });

  it.each<[string, (h: Harness) => Promise<void>, RecordingStatus]>([
    ["stop", (h) => h.recorder.stop(), "reviewing"],
    ["discard", (h) => h.recorder.discard(), "idle"],
    ["sign-out", async (h) => h.recorder.handleSignOut(), "idle"],
  ])(
    "a %s during connecting wins and nothing keeps capturing",
    async (_, act, status) => {
      const token = deferred<{ key: string }>();
      h = createHarness({ requestLiveToken: () => token.promise });
      const starting = h.recorder.start();
      await settle();
      expect(state().status).toBe("connecting");
      await act(h);
      token.resolve({ key: "late-key" });
      await starting;
      expect(state().status).toBe(status);
      expect(h.mic.running).toBe(false);
      expect(FakeLiveSocket.created).toHaveLength(0);
    },
  );

  it("a discard while the socket opens closes that socket and never starts the microphone", async () => {
    h.sockets.push("hang");
    const starting = h.recorder.start();
    await settle();
    const socket = FakeLiveSocket.last();
    await h.recorder.discard();
    socket.open();
    await starting;
    expect(socket.closedByPage).toBe(1);
    expect(h.mic.running).toBe(false);
    expect(state().status).toBe("idle");
  });

  it("a stop while the microphone starts leaves it stopped", async () => {
    const gate = deferred<void>();
    h.mic.startGate = gate.promise;
    const starting = h.recorder.start();
    await settle();
    const socket = FakeLiveSocket.last();
    const stopping = h.recorder.stop();
    await settle();
    socket.serverClose(1000);
    await stopping;
    gate.resolve();
    await starting;
    expect(h.mic.running).toBe(false);
    expect(state().status).toBe("reviewing");
  });
});

describe("sign-out while a session runs", () => {
  it.each<[string, (h: Harness) => void]>([
    ["recording", () => {}],
    ["paused", (h) => h.recorder.pause()],
  ])("while %s keeps the audio under review", async (_, arrange) => {
    const socket = await startLive();
    h.mic.emit(4);
    arrange(h);
    h.recorder.handleSignOut();
    await settle();
    socket.serverClose(1000);
    await vi.advanceTimersByTimeAsync(0);
    expect(state().status).toBe("reviewing");
    expect(h.recorder.cachedWav?.size).toBe(44 + 2 * 4 * 1600);
    expect(h.mic.running).toBe(false);
  });

  it("leaves a recording under review untouched", async () => {
    const socket = await startLive();
    h.mic.emit(2);
    await stopAnswered(socket);
    h.recorder.handleSignOut();
    expect(state().status).toBe("reviewing");
    expect(h.recorder.recordedSamples).toBe(3200);
  });
});

describe("on-device mode", () => {
  it("passes every 15 s while recording, then replaces them at stop", async () => {
    h = createHarness({
      requestLiveToken: vi.fn(async () => Promise.reject(new Error("503"))),
    });
    await h.recorder.start();
    expect(state().transcriptNotice).toBe(OFFLINE_MODE_NOTICE);
    expect(h.recorder.offlineMode).toBe(true);
    expect(h.env.sendNotification).toHaveBeenCalledWith(
      "Recording started",
      "Offline — transcribing on this device.",
    );
    h.mic.emit(19); // 30400 samples: under 2 s, no pass yet
    await vi.advanceTimersByTimeAsync(15_000);
    expect(h.transcribed).toEqual([]);
    h.mic.emit(1);
    await vi.advanceTimersByTimeAsync(15_000);
    expect(h.transcribed).toEqual([{ offsetSeconds: 0, samples: 32000 }]);
    expect(h.recorder.offlineLiveCursor).toBe(32000);
    h.mic.emit(20);
    await vi.advanceTimersByTimeAsync(15_000);
    expect(state().finalText).toBe("device@0 device@2");

    await h.recorder.stop();
    expect(h.transcribed.at(-1)).toEqual({ offsetSeconds: 0, samples: 64000 });
    expect(state().segments.map((s) => s.text)).toEqual(["device@0"]);
    expect(state().processingMessage).toBeNull();
  });

  it("drops a pass that returns after the stop began", async () => {
    const answer = deferred<never>();
    let calls = 0;
    h = createHarness({
      requestLiveToken: async () => Promise.reject(new Error("down")),
      transcribeOffline: vi.fn(async (_wav: Uint8Array, o) => {
        calls++;
        if (calls === 1) return answer.promise;
        return {
          text: "final",
          segments: [{ text: "final", start: o.offsetSeconds ?? 0, end: 1 }],
          durationSeconds: 1,
        };
      }),
    });
    await h.recorder.start();
    h.mic.emit(30);
    await vi.advanceTimersByTimeAsync(15_000);
    const stopping = h.recorder.stop();
    await settle();
    answer.reject(new Error("late"));
    await stopping;
    expect(state().segments.map((s) => s.text)).toEqual(["final"]);
  });

  it("says so when neither socket nor engine is there, and keeps recording", async () => {
    h = createHarness({
      requestLiveToken: async () => Promise.reject(new Error("down")),
      warmupOfflineModel: vi.fn(async () =>
        Promise.reject(new Error("no model")),
      ),
    });
    await h.recorder.start();
    expect(state()).toMatchObject({
      status: "recording",
      transcriptNotice: SOCKET_UNAVAILABLE_NOTICE,
    });
    h.mic.emit(20);
    await h.recorder.stop();
    expect(h.env.warmupOfflineModel).toHaveBeenCalledTimes(2);
    expect(state().status).toBe("reviewing");
  });

  it("splits a ten-minute stop-time pass into two captioned pieces", async () => {
    h = createHarness({
      requestLiveToken: async () => Promise.reject(new Error("down")),
    });
    await h.recorder.start();
    const captions: (string | null)[] = [];
    const off = (
      await import("../store/recordingStore")
    ).useRecordingStore.subscribe((s, p) => {
      if (s.processingMessage !== p.processingMessage)
        captions.push(s.processingMessage);
    });
    h.recorder.pause(); // no 15 s passes
    h.mic.muted = false;
    h.mic.emit(6000);
    await h.recorder.finishCapture();
    off();
    expect(captions).toEqual([
      "Transcribing on this device… (1/2)",
      "Transcribing on this device… (2/2)",
      null,
    ]);
    expect(h.transcribed.map((t) => t.offsetSeconds)).toEqual([0, 295]);
  });
});

describe("per-user limit", () => {
  it("warns once, then stops and saves by itself; paused time does not count", async () => {
    h.session.user = { id: 7, max_recording_minutes: 1 };
    await startLive();
    await vi.advanceTimersByTimeAsync(20_000);
    h.recorder.pause();
    await vi.advanceTimersByTimeAsync(100_000);
    await h.recorder.resume();
    expect(h.env.showAlert).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(h.env.showAlert).toHaveBeenCalledTimes(1);
    expect(vi.mocked(h.env.showAlert).mock.calls[0][0]).toMatchObject({
      type: "info",
      title: "Recording Limit",
      message: "Stopping in 1 minute — 1 minute per recording.",
    });
    expect(h.env.sendNotification).toHaveBeenCalledWith(
      "Recording limit approaching",
      "Stopping in 1 minute — 1 minute per recording.",
    );
    await vi.advanceTimersByTimeAsync(30_000);
    await vi.advanceTimersByTimeAsync(3_000);
    expect(state().durationSeconds).toBe(60);
    expect(vi.mocked(h.env.showAlert).mock.calls[1][0]).toMatchObject({
      title: "Recording Saved",
      message: "1 minute per recording reached. Your recording was saved.",
    });
    expect(h.saver.saveInBackground).toHaveBeenCalledWith(
      expect.stringMatching(/^Meeting - /),
    );
    expect(h.env.navigate).toHaveBeenCalledWith("/");
    expect(h.env.sendNotification).not.toHaveBeenCalledWith(
      "Recording saved",
      expect.anything(),
    );
    expect(h.env.showAlert).toHaveBeenCalledTimes(2);
  });
});

describe("discard and exit", () => {
  it.each<[string, number, number | null]>([
    ["under review reports the frozen duration", 42, 42],
    ["with no time reports nothing", 0, null],
  ])("discard %s", async (_, seconds, reported) => {
    const socket = await startLive();
    h.mic.emit(1);
    state().setDuration(seconds);
    await stopAnswered(socket);
    state().setDuration(999);
    await h.recorder.discard();
    await settle();
    expect(state().status).toBe("idle");
    if (reported === null)
      expect(h.env.reportDiscardedTime).not.toHaveBeenCalled();
    else {
      expect(h.env.reportDiscardedTime).toHaveBeenCalledWith(reported);
      expect(h.env.invalidateRecordings).toHaveBeenCalled();
    }
  });

  it("exit while recording live transcribes nothing on the device and saves", async () => {
    const first = await startLive();
    h.mic.emit(5);
    first.serverClose(1011);
    h.mic.emit(20);
    const exiting = h.recorder.saveForExit();
    await vi.advanceTimersByTimeAsync(3_000);
    await exiting;
    expect(h.transcribed).toEqual([]);
    expect(h.saver.save).toHaveBeenCalledWith(
      expect.stringMatching(/^Meeting - /),
    );
    expect(h.saver.flushPendingSaves).toHaveBeenCalled();
  });

  it("exit in on-device mode transcribes only the audio after the last pass", async () => {
    h = createHarness({
      requestLiveToken: async () => Promise.reject(new Error("down")),
    });
    await h.recorder.start();
    h.mic.emit(20);
    await vi.advanceTimersByTimeAsync(15_000);
    h.mic.emit(15);
    await h.recorder.saveForExit();
    expect(h.transcribed).toEqual([
      { offsetSeconds: 0, samples: 32000 },
      { offsetSeconds: 2, samples: 24000 },
    ]);
    expect(state().finalText).toBe("device@0 device@2");
  });

  it("never rejects", async () => {
    h.saver.save.mockRejectedValue(new Error("disk full"));
    state().setStatus("reviewing");
    await expect(h.recorder.saveForExit()).resolves.toBeUndefined();
    expect(console.error).toHaveBeenCalledWith(
      "[recording] saveForExit failed — exiting anyway:",
      expect.any(Error),
    );
  });
});

describe("level ticks and the page's visibility", () => {
  const levels = () => state().audioLevels.length;

  it("stop while the page is hidden and start again when it shows; a paused recording stays still", async () => {
    const socket = await startLive();
    await vi.advanceTimersByTimeAsync(800);
    expect(levels()).toBe(10);
    h.page.setHidden(true);
    await vi.advanceTimersByTimeAsync(800);
    expect(levels()).toBe(10);
    h.page.setHidden(false);
    await vi.advanceTimersByTimeAsync(800);
    expect(levels()).toBe(20);

    h.recorder.pause();
    expect(levels()).toBe(21);
    h.page.setHidden(true);
    h.page.setHidden(false);
    await vi.advanceTimersByTimeAsync(800);
    expect(levels()).toBe(21);
    await h.recorder.resume();
    await vi.advanceTimersByTimeAsync(800);
    expect(levels()).toBe(31);

    await stopAnswered(socket);
    expect(h.page.listeners.size).toBe(0);
  });

  it("a recording started while the page is hidden ticks once it shows", async () => {
    h.page.hidden = true;
    await startLive();
    await vi.advanceTimersByTimeAsync(800);
    expect(levels()).toBe(0);
    h.page.setHidden(false);
    await vi.advanceTimersByTimeAsync(800);
    expect(levels()).toBe(10);
  });
});

describe("quitting during on-device work", () => {
  /** An engine that answers `label@offset`, and never from call number `holdFrom` on. */
  function engineThatStalls() {
    const engine = { label: "pass", holdFrom: Infinity, calls: 0 };
    h = createHarness({
      requestLiveToken: async () => Promise.reject(new Error("down")),
      transcribeOffline: vi.fn(async (wav: Uint8Array, options) => {
        engine.calls++;
        if (engine.calls >= engine.holdFrom)
          return new Promise<never>(() => undefined);
        const start = options.offsetSeconds ?? 0;
        const text = `${engine.label}@${start}`;
        return {
          text,
          segments: [{ text, start, end: start + 1 }],
          durationSeconds: (wav.byteLength - 44) / 32000,
        };
      }),
    });
    return engine;
  }

  it("cuts a running stop-time pass short: the audio is saved, the stretch not reached keeps its pass", async () => {
    const engine = engineThatStalls();
    await h.recorder.start();
    for (const frames of [400, 5000, 500]) {
      h.mic.emit(frames);
      await vi.advanceTimersByTimeAsync(15_000);
    }
    h.mic.emit(100); // 6000 frames: ten minutes, two stop-time pieces
    expect(state().segments.map((s) => s.text)).toEqual([
      "pass@0",
      "pass@40",
      "pass@540",
    ]);
    engine.label = "stop";
    engine.holdFrom = 5;
    void h.recorder.stop();
    await vi.waitFor(() => expect(engine.calls).toBe(5));
    expect(state().processingMessage).toBe(
      "Transcribing on this device… (2/2)",
    );

    let done = false;
    void h.recorder.saveForExit().then(() => (done = true));
    await settle();
    expect(done).toBe(true);
    expect(h.saver.save).toHaveBeenCalledTimes(1);
    // Piece one was redone at stop; piece two never answered, so its pass stays.
    expect(state().segments.map((s) => s.text)).toEqual(["stop@0", "pass@540"]);
    expect(state().processingMessage).toBeNull();
    expect(h.recorder.cachedWav?.size).toBe(44 + 6000 * 1600 * 2);
  });

  it("gives the exit's own pass over the last audio a bounded time", async () => {
    const engine = engineThatStalls();
    await h.recorder.start();
    h.mic.emit(20);
    await vi.advanceTimersByTimeAsync(15_000);
    h.mic.emit(15);
    engine.holdFrom = 2;
    let done = false;
    void h.recorder.saveForExit().then(() => (done = true));
    await vi.advanceTimersByTimeAsync(EXIT_PASS_BUDGET_MS - 1);
    expect([done, engine.calls]).toEqual([false, 2]);
    await vi.advanceTimersByTimeAsync(1);
    expect(done).toBe(true);
    expect(h.saver.save).toHaveBeenCalledTimes(1);
    expect(state().segments.map((s) => s.text)).toEqual(["pass@0"]);
    expect(vi.getTimerCount()).toBe(0);
  });
});
