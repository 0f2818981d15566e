import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { create } from "zustand";
import { injected } from "../../native/bridge";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import {
  fakeWindow,
  installFakeWindows,
  type FakeWindows,
} from "../../native/testing/fakeWindows";
import type { RecordingStatus } from "../../common/windows/recordingStatus";
import {
  hideFloaterIfMainVisible,
  minimizeMainToFloater,
} from "../../common/windows/floaterWindow";
import { desktopRightEdge, runWithMainOffscreen } from "./offscreen";
import { EXIT_SAVE_TIMEOUT_MS, quitApp, resetQuitForTest } from "./quitApp";
import {
  bindRecordingBridge,
  type BridgeRecorder,
} from "../../recording/session/recordingBridge";
import { runRecordingCommand } from "./recordingSync";

const store = create<{
  status: RecordingStatus;
  durationSeconds: number;
  setStatus(s: RecordingStatus): void;
  setDuration(n: number): void;
}>((set) => ({
  status: "idle",
  durationSeconds: 0,
  setStatus: (status) => set({ status }),
  setDuration: (durationSeconds) => set({ durationSeconds }),
}));

let shell: FakeShell;
let windows: FakeWindows;
let log: string[];
let recorder: { [K in keyof BridgeRecorder]: ReturnType<typeof vi.fn> };
let diskWrites: Promise<void>;

beforeEach(() => {
  injected().label = "main";
  shell = installFakeShell();
  windows = { main: fakeWindow(), floater: fakeWindow({ visible: false }) };
  log = installFakeWindows(shell, windows);
  shell.answers.set("process|exit", () => null);
  store.setState({ status: "idle", durationSeconds: 0 });
  recorder = {
    start: vi.fn(async () => undefined),
    pause: vi.fn(),
    resume: vi.fn(async () => undefined),
    stopAndAutoSave: vi.fn(async () => undefined),
    discard: vi.fn(async () => undefined),
    saveForExit: vi.fn(async () => undefined),
  };
  diskWrites = Promise.resolve();
  bindRecordingBridge({ store, recorder, diskWritesSettled: () => diskWrites });
  resetQuitForTest();
  window.location.hash = "/recording";
});
afterEach(() => {
  vi.useRealTimers();
  shell.restore();
});

const exits = () => shell.callsTo("plugin:process|exit").length;

describe("minimizeMainToFloater", () => {
  it("hides the main window once the floater shows", async () => {
    await minimizeMainToFloater();
    expect(windows.floater.visible).toBe(true);
    expect(windows.main.visible).toBe(false);
  });

  const refuseFor = (
    op: string,
    label: string,
    answer: (args: Record<string, unknown>) => unknown,
  ) => {
    const real = shell.answers.get(op)!;
    shell.answers.set(op, (args) =>
      args.label === label ? answer(args) : real(args),
    );
  };

  it("leaves main open when the floater does not become visible", async () => {
    refuseFor("window|is_visible", "floater", () => false);
    await minimizeMainToFloater();
    expect(windows.main.visible).toBe(true);
  });

  it("when hiding main fails, the floater does not stay up over it", async () => {
    refuseFor("window|hide", "main", () => {
      throw new Error("refused");
    });
    await minimizeMainToFloater();
    expect(windows.main.visible).toBe(true);
    expect(windows.floater.visible).toBe(false);
  });

  it("without a floater window leaves main open", async () => {
    delete windows.floater;
    await minimizeMainToFloater();
    expect(windows.main.visible).toBe(true);
  });
});

describe("hideFloaterIfMainVisible", () => {
  it.each([
    [{ visible: true, minimized: false }, false],
    [{ visible: true, minimized: true }, true],
    [{ visible: false, minimized: false }, true],
  ])("main %j: the floater stays up: %s", async (main, stays) => {
    Object.assign(windows.main, main);
    windows.floater.visible = true;
    await hideFloaterIfMainVisible();
    expect(windows.floater.visible).toBe(stays);
  });
});

describe("runWithMainOffscreen", () => {
  it.each([
    [[{ x: 0, w: 1920, s: 1 }], 1920],
    [
      [
        { x: 0, w: 1920, s: 1 },
        { x: 1920, w: 2560, s: 2 },
      ],
      2240,
    ],
    [[{ x: -3000, w: 1000, s: 1 }], 0],
  ])("the right edge of %j is %i", (monitors, edge) => {
    expect(
      desktopRightEdge(
        monitors.map((m) => ({
          name: null,
          position: { x: m.x, y: 0 },
          size: { width: m.w, height: 100 },
          workArea: {
            position: { x: m.x, y: 0 },
            size: { width: m.w, height: 100 },
          },
          scaleFactor: m.s,
        })),
      ),
    ).toBe(edge);
  });

  it.each([
    [
      "minimised, floater up",
      { minimized: true, visible: true },
      true,
      { minimized: true, visible: true },
    ],
    [
      "hidden, floater up",
      { minimized: false, visible: false },
      true,
      { minimized: false, visible: false },
    ],
    [
      "minimised, floater gone",
      { minimized: true, visible: true },
      false,
      { minimized: false, visible: true },
    ],
  ])(
    "%s: parked while the action runs, then put back",
    async (_, start, floaterUp, end) => {
      Object.assign(windows.main, start);
      windows.floater.visible = floaterUp;
      let during: { x: number; visible: boolean; minimized: boolean } | null =
        null;
      const result = await runWithMainOffscreen(async () => {
        during = {
          x: windows.main.position.x,
          visible: windows.main.visible,
          minimized: windows.main.minimized,
        };
        return 42;
      });
      expect(result).toBe(42);
      expect(during).toEqual({
        x: 1920 + 1000,
        visible: true,
        minimized: false,
      });
      expect(windows.main.position).toEqual({ x: 100, y: 200 });
      expect({
        minimized: windows.main.minimized,
        visible: windows.main.visible,
      }).toEqual(end);
    },
  );

  it("a visible main window is not moved, and an action's error reaches the caller", async () => {
    await expect(
      runWithMainOffscreen(async () => Promise.reject(new Error("boom"))),
    ).rejects.toThrow("boom");
    expect(log.filter((l) => l.endsWith("set_position"))).toEqual([]);
  });
});

describe("recording commands in the main window", () => {
  it.each([
    ["pause", "pause"],
    ["resume", "resume"],
    ["start", "start"],
  ] as const)("%s calls the recorder's %s", async (action, method) => {
    await runRecordingCommand(action, "Windows NT");
    expect(recorder[method]).toHaveBeenCalledTimes(1);
    expect(window.location.hash).toBe("#/recording");
  });

  it.each([
    ["stop", "stopAndAutoSave"],
    ["discard", "discard"],
  ] as const)(
    "%s goes Home only after the recorder succeeded",
    async (action, method) => {
      recorder[method].mockRejectedValueOnce(new Error("failed"));
      await expect(runRecordingCommand(action)).rejects.toThrow("failed");
      expect(window.location.hash).toBe("#/recording");
      await runRecordingCommand(action);
      expect(window.location.hash).toBe("#/");
    },
  );

  it.each([
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15", true],
    [
      "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15",
      true,
    ],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", false],
  ])(
    "a start from %s runs with the minimised main window parked: %s",
    async (agent, parked) => {
      Object.assign(windows.main, { minimized: true, visible: true });
      windows.floater.visible = true;
      let during: boolean | null = null;
      recorder.start.mockImplementation(async () => {
        during = windows.main.minimized;
        store.setState({ status: "connecting" });
      });
      await runRecordingCommand("start", agent);
      expect(during).toBe(!parked);
      expect(windows.main.minimized).toBe(true);
    },
  );

  it.each([
    ["minimised", { minimized: true, visible: true }],
    ["hidden", { minimized: false, visible: false }],
  ])(
    "a widget start the recorder refuses brings the %s main window on screen to say why",
    async (_, start) => {
      Object.assign(windows.main, start);
      windows.floater.visible = true;
      // Signed out: the recorder stays idle and shows the sign-in screen in the main window.
      recorder.start.mockImplementation(async () => undefined);
      await runRecordingCommand("start", "Mozilla/5.0 (X11; Linux x86_64)");
      expect(recorder.start).toHaveBeenCalledTimes(1);
      expect({
        visible: windows.main.visible,
        minimized: windows.main.minimized,
        position: windows.main.position,
      }).toEqual({
        visible: true,
        minimized: false,
        position: { x: 100, y: 200 },
      });
      expect(log.at(-1)).toBe("main:set_focus");
    },
  );

  it("stop goes Home only once the save has its audio on disk", async () => {
    recorder.stopAndAutoSave.mockImplementation(async () =>
      store.setState({ status: "finalizing" }),
    );
    const running = runRecordingCommand("stop");
    await new Promise((r) => setTimeout(r, 10));
    expect(window.location.hash).toBe("#/recording");
    store.setState({ status: "idle" });
    await running;
    expect(window.location.hash).toBe("#/");
  });

  it("start while a recording waits for its save lets the recorder refuse it on screen", async () => {
    store.setState({ status: "reviewing" });
    Object.assign(windows.main, { minimized: true, visible: true });
    windows.floater.visible = true;
    await runRecordingCommand("start", "Mozilla/5.0 (X11; Linux x86_64)");
    expect(recorder.start).toHaveBeenCalledTimes(1);
    expect(log.filter((l) => l.endsWith("set_position"))).toEqual([]);
  });

  it("ignores an unknown action", async () => {
    await runRecordingCommand("explode");
    for (const fn of Object.values(recorder)) expect(fn).not.toHaveBeenCalled();
  });
});

describe("quitApp", () => {
  it("brings a minimised main window forward while recording, hides the floater, saves, exits 0", async () => {
    store.setState({ status: "recording" });
    Object.assign(windows.main, { minimized: true, visible: false });
    windows.floater.visible = true;
    await quitApp();
    expect(log.filter((l) => l.startsWith("main:"))).toEqual(
      expect.arrayContaining([
        "main:unminimize",
        "main:show",
        "main:set_focus",
      ]),
    );
    expect(windows.floater.visible).toBe(false);
    expect(recorder.saveForExit).toHaveBeenCalledTimes(1);
    expect(shell.callsTo("plugin:process|exit").map((c) => c.args)).toEqual([
      { code: 0 },
    ]);
  });

  it("a second quit while the first waits does not save again", async () => {
    let finish!: () => void;
    recorder.saveForExit.mockImplementation(
      () => new Promise<void>((r) => (finish = r)),
    );
    const first = quitApp();
    const second = quitApp();
    await vi.waitFor(() => expect(recorder.saveForExit).toHaveBeenCalled());
    finish();
    await Promise.all([first, second]);
    expect(recorder.saveForExit).toHaveBeenCalledTimes(1);
  });

  it("exits after 30 s when only network steps are left", async () => {
    vi.useFakeTimers();
    store.setState({ status: "finalizing" });
    recorder.saveForExit.mockImplementation(
      () => new Promise<void>(() => undefined),
    );
    const quitting = quitApp();
    await vi.advanceTimersByTimeAsync(EXIT_SAVE_TIMEOUT_MS - 1);
    expect(exits()).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    await quitting;
    expect(exits()).toBe(1);
  });

  it("at 30 s exits once a write to disk under way is done, and only waits for that", async () => {
    vi.useFakeTimers();
    store.setState({ status: "finalizing" });
    let writeDone!: () => void;
    diskWrites = new Promise<void>((r) => (writeDone = r));
    recorder.saveForExit.mockImplementation(
      () => new Promise<void>(() => undefined),
    );
    const quitting = quitApp();
    await vi.advanceTimersByTimeAsync(EXIT_SAVE_TIMEOUT_MS + 5000);
    expect(exits()).toBe(0);
    writeDone();
    await vi.advanceTimersByTimeAsync(0);
    await quitting;
    expect(exits()).toBe(1);
  });

  it.each<[string, () => void]>([
    ["a recorder still stopping", () => store.setState({ status: "stopping" })],
    [
      "a main window that never answers",
      () => {
        store.setState({ status: "recording" });
        shell.answers.set(
          "window|unminimize",
          () => new Promise(() => undefined),
        );
      },
    ],
  ])(
    "%s, and a second quit 20 s later, do not move the bound",
    async (_, arrange) => {
      vi.useFakeTimers();
      arrange();
      recorder.saveForExit.mockImplementation(
        () => new Promise<void>(() => undefined),
      );
      const first = quitApp();
      await vi.advanceTimersByTimeAsync(20_000);
      const second = quitApp();
      await vi.advanceTimersByTimeAsync(EXIT_SAVE_TIMEOUT_MS - 20_000 - 1);
      expect(exits()).toBe(0);
      await vi.advanceTimersByTimeAsync(1);
      await Promise.all([first, second]);
      expect(exits()).toBe(1);
    },
  );
});
