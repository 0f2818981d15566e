import { act, fireEvent, render, screen } from "@testing-library/react";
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
import { floaterSizeFor, formatFloaterElapsed } from "./floaterLayout";
import { FloaterWidget } from "./FloaterWidget";
import { bindRecordingBridge } from "../../recording/session/recordingBridge";

describe("widget layout", () => {
  it.each([
    [0, "0:00"],
    [7, "0:07"],
    [59.9, "0:59"],
    [75 * 60 + 3, "75:03"],
    [3600, "60:00"],
    [-5, "0:00"],
  ])("%s seconds read %s", (seconds, text) => {
    expect(formatFloaterElapsed(seconds)).toBe(text);
  });

  it.each<[RecordingStatus, number, number]>([
    ["connecting", 240, 80],
    ["recording", 240, 80],
    ["paused", 240, 80],
    ["stopping", 240, 80],
    ["idle", 190, 48],
    ["reviewing", 190, 48],
    ["finalizing", 190, 48],
  ])("while %s the widget is %i×%i", (status, width, height) => {
    expect(floaterSizeFor(status)).toEqual({ width, height });
  });
});

interface MirrorState {
  status: RecordingStatus;
  durationSeconds: number;
  setStatus(status: RecordingStatus): void;
  setDuration(seconds: number): void;
}

describe("FloaterWidget", () => {
  let shell: FakeShell;
  let windows: FakeWindows;
  const store = create<MirrorState>((set) => ({
    status: "idle",
    durationSeconds: 0,
    setStatus: (status) => set({ status }),
    setDuration: (durationSeconds) => set({ durationSeconds }),
  }));
  const commands = () =>
    shell
      .callsTo("plugin:event|emit")
      .map((c) => c.args as { event: string; payload: { action: string } })
      .filter((a) => a.event === "recording://command")
      .map((a) => a.payload.action);

  beforeEach(() => {
    injected().label = "floater";
    shell = installFakeShell();
    windows = {
      main: fakeWindow(),
      floater: fakeWindow({ size: { width: 220, height: 72 } }),
    };
    installFakeWindows(shell, windows);
    store.setState({ status: "recording", durationSeconds: 75 * 60 + 3 });
    bindRecordingBridge({
      store,
      recorder: {} as never,
      diskWritesSettled: async () => undefined,
    });
  });
  afterEach(() => {
    vi.useRealTimers();
    shell.restore();
  });

  it("sizes its window by status and follows status changes", async () => {
    render(<FloaterWidget />);
    expect(screen.getByText("75:03")).toBeInTheDocument();
    await vi.waitFor(() =>
      expect(windows.floater.size).toEqual({ width: 240, height: 80 }),
    );
    act(() => store.setState({ status: "reviewing" }));
    expect(screen.getByText("Start Recording")).toBeInTheDocument();
    await vi.waitFor(() =>
      expect(windows.floater.size).toEqual({ width: 190, height: 48 }),
    );
    act(() => store.setState({ status: "stopping" }));
    expect(screen.getByText("Finishing up…")).toBeInTheDocument();
    expect(screen.queryByText("Stop")).toBeNull();
  });

  it("one click on Discard only asks; the button returns after 3 s", async () => {
    vi.useFakeTimers();
    render(<FloaterWidget />);
    fireEvent.click(screen.getByText("Discard"));
    expect(screen.getByTitle("Click again to confirm")).toHaveTextContent(
      "Confirm?",
    );
    act(() => vi.advanceTimersByTime(2999));
    expect(screen.getByText("Confirm?")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByText("Discard")).toBeInTheDocument();
    await vi.runOnlyPendingTimersAsync();
    expect(commands()).toEqual([]);
  });

  it("two clicks within 3 s send discard once and reset the button", async () => {
    vi.useFakeTimers();
    render(<FloaterWidget />);
    fireEvent.click(screen.getByText("Discard"));
    act(() => vi.advanceTimersByTime(2500));
    fireEvent.click(screen.getByText("Confirm?"));
    expect(screen.getByText("Discard")).toBeInTheDocument();
    await vi.runOnlyPendingTimersAsync();
    expect(commands()).toEqual(["discard"]);
  });

  it.each<[RecordingStatus, string, string]>([
    ["recording", "Pause", "pause"],
    ["paused", "Resume", "resume"],
    ["recording", "Stop", "stop"],
    ["idle", "Start Recording", "start"],
  ])("while %s, %s sends %s", async (status, label, action) => {
    store.setState({ status });
    render(<FloaterWidget />);
    const target =
      label === "Start Recording"
        ? screen.getByRole("button", { name: label })
        : screen.getByText(label);
    fireEvent.click(target);
    await vi.waitFor(() => expect(commands()).toEqual([action]));
  });
});
