// The program under test as a process and its windows as the X server sees them, the tray host
// on the test bus, and the recordings the program saved.
import assert from "node:assert/strict";
import { existsSync, readFileSync, readdirSync, realpathSync } from "node:fs";
import { join } from "node:path";
import { App, PROGRAM, runProcess } from "./harness";

export const TRAY_HOST = process.env.TN_TRAY_HOST ?? "";
/** Set to the program under test's process id, so no other program's icon is driven. */
export const trayEnv: Record<string, string> = {};

export async function tray(...args: string[]): Promise<string> {
  const { code, output } = await runProcess(TRAY_HOST, args, trayEnv);
  assert.equal(code, 0, output);
  return output.trim();
}

/** The program's process id, found by its private home folder. */
export function programPid(app: App): number {
  const exe = realpathSync(PROGRAM);
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (realpathSync(`/proc/${entry}/exe`) !== exe) continue;
      if (
        readFileSync(`/proc/${entry}/environ`, "utf8")
          .split("\0")
          .includes(`HOME=${app.home}`)
      )
        return Number(entry);
    } catch {
      // gone or not ours
    }
  }
  throw new Error("the program's process was not found");
}

/** The live web processes the program started (WebKit names them WebKitWebProcess). */
export function webProcesses(program: number): number[] {
  const found: number[] = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const m = /^\d+ \((.*)\) (\S) (\d+)/.exec(stat);
      if (!m || m[2] === "Z" || Number(m[3]) !== program) continue;
      if (m[1].startsWith("WebKitWebProces")) found.push(Number(entry));
    } catch {
      // gone
    }
  }
  return found;
}

/** Calls the window operation `op` ("is_visible", "hide", …) on the window `label`. */
export function windowOp<T>(
  app: App,
  label: string,
  op: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  return app.run<T>(
    `return await window.__tn.invoke("plugin:window|" + arguments[1], { label: arguments[0], ...arguments[2] });`,
    label,
    op,
    args,
  );
}

/** Fails unless run inside the test environment's window manager and tray host. */
export function requireDesktop(): void {
  assert.ok(
    process.env.TN_WINDOW_MANAGER,
    "run inside tests/env/test-env.sh (window manager)",
  );
  assert.ok(TRAY_HOST, "run inside tests/env/test-env.sh (tray host)");
}

/**
 * Points the tray commands at the started program and waits for its pages; returns the
 * program's process id.
 */
export async function readyWithTray(app: App): Promise<number> {
  const pid = programPid(app);
  trayEnv.TN_TRAY_ITEM_PID = String(pid);
  await app.waitFor(
    "window.__tnRecorder && window.__tnPages && window.__tnPages.session().hydrated",
    20000,
  );
  return pid;
}

/**
 * Stops `app` and then the program itself: its WebDriver session ends when a web process is
 * killed, so stopping the session alone may leave the program running.
 */
export async function stopProgram(
  app: App | undefined,
  program: number,
): Promise<void> {
  await app?.stop();
  try {
    process.kill(program, "SIGTERM");
  } catch {
    // already gone with the driver
  }
}

export function running(pid: number): boolean {
  try {
    return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
  } catch {
    return false;
  }
}

export interface MappedWindow {
  /** The X window id. */
  id: string;
  x: number;
  y: number;
  width: number;
  height: number;
}

/** A monitor as the window service reports it. */
export interface Monitor {
  position: { x: number; y: number };
  size: { width: number; height: number };
}

/** Whether any part of the window `w` lies on one of `monitors`. */
export function overlapsAMonitor(
  w: { x: number; y: number; width: number; height: number },
  monitors: Monitor[],
): boolean {
  return monitors.some(
    (m) =>
      w.x < m.position.x + m.size.width &&
      w.x + w.width > m.position.x &&
      w.y < m.position.y + m.size.height &&
      w.y + w.height > m.position.y,
  );
}

/**
 * The program's viewable windows at least 500 pixels wide (the main window, not the widget) as the
 * X server sees them: what is really mapped and where, whatever the toolkit believes.
 */
export async function viewableMainWindows(
  pid: number,
): Promise<MappedWindow[]> {
  const { output } = await runProcess("xdotool", [
    "search",
    "--pid",
    String(pid),
  ]);
  // Only window ids: xdotool's complaints about a window that just went away are not ids
  // (xwininfo given a word waits for a click on the screen).
  const ids = output.split(/\s+/).filter((t) => /^\d+$/.test(t));
  const found: MappedWindow[] = [];
  for (const id of ids) {
    const info = (await runProcess("xwininfo", ["-id", id])).output;
    const number = (re: RegExp) => Number(re.exec(info)?.[1] ?? NaN);
    const window = {
      id,
      x: number(/Absolute upper-left X: +(-?\d+)/),
      y: number(/Absolute upper-left Y: +(-?\d+)/),
      width: number(/Width: (\d+)/),
      height: number(/Height: (\d+)/),
    };
    if (/Map State: IsViewable/.test(info) && window.width >= 500)
      found.push(window);
  }
  return found;
}

/** Every recording file saved under the home's recordings folder. */
export function savedRecordings(home: string): string[] {
  const root = join(home, "Downloads", "TavroNotes");
  if (!existsSync(root)) return [];
  const found: string[] = [];
  const walk = (dir: string) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (entry.name.endsWith(".wav")) found.push(path);
    }
  };
  walk(root);
  return found;
}
