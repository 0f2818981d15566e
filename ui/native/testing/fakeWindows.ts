// Window state for unit tests, answered through the fake shell's window operations.
import type { FakeShell } from "./fakeShell";

export interface FakeWindow {
  visible: boolean;
  minimized: boolean;
  focused: boolean;
  position: { x: number; y: number };
  size: { width: number; height: number };
}

export type FakeWindows = Record<string, FakeWindow>;

export function fakeWindow(partial: Partial<FakeWindow> = {}): FakeWindow {
  return {
    visible: true,
    minimized: false,
    focused: false,
    position: { x: 100, y: 200 },
    size: { width: 1000, height: 700 },
    ...partial,
  };
}

/** Answers window operations from `windows`; the returned log lists "label:operation" in order. */
export function installFakeWindows(
  shell: FakeShell,
  windows: FakeWindows,
  monitors: unknown[] = [
    {
      name: "one",
      position: { x: 0, y: 0 },
      size: { width: 1920, height: 1080 },
      scaleFactor: 1,
    },
  ],
): string[] {
  const log: string[] = [];
  const on = (
    op: string,
    fn: (w: FakeWindow, args: Record<string, unknown>) => unknown,
  ) =>
    shell.answers.set(`window|${op}`, (args) => {
      const label = String(args.label);
      log.push(`${label}:${op}`);
      const w = windows[label];
      if (!w) throw new Error(`no window ${label}`);
      return fn(w, args);
    });
  shell.answers.set("window|get_all_windows", () => Object.keys(windows));
  const setter =
    <K extends "visible" | "minimized" | "focused">(key: K, value: boolean) =>
    (w: FakeWindow) => {
      w[key] = value;
      return null;
    };
  on("show", setter("visible", true));
  on("hide", setter("visible", false));
  on("set_focus", setter("focused", true));
  on("minimize", setter("minimized", true));
  on("unminimize", setter("minimized", false));
  on("is_visible", (w) => w.visible);
  on("is_minimized", (w) => w.minimized);
  on("scale_factor", () => 1);
  on("outer_position", (w) => ({ ...w.position }));
  on("available_monitors", () => monitors);
  on("set_position", (w, args) => {
    const p = args.position as { x: number; y: number };
    w.position = { x: p.x, y: p.y };
    return null;
  });
  on("set_size", (w, args) => {
    const s = args.size as { width: number; height: number };
    w.size = { width: s.width, height: s.height };
    return null;
  });
  on("start_dragging", () => null);
  return log;
}
