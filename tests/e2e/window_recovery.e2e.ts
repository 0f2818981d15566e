// Windows the user cannot lose, in the real program with openbox managing the Xvfb screen and a
// StatusNotifier host on the test bus: the widget survives close requests, the main window never
// stays parked off screen, and a widget start that does not take shows why.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { App, runProcess, waitUntil as waitFor } from "./harness";
import { PagesTestBed, click } from "./pagesSupport";
import {
  TRAY_HOST,
  type Monitor,
  overlapsAMonitor,
  readyWithTray,
  requireDesktop,
  tray,
  trayEnv,
  windowOp,
} from "./programWindows";

const HAND_OVER = 'button[aria-label="Show floating control bar"]';

interface XWindow {
  id: string;
  x: number;
  y: number;
  width: number;
  height: number;
  viewable: boolean;
  /** Not under the window manager (how the shell parks a window off screen). */
  unmanaged: boolean;
}

/** The program's top-level windows as the X server sees them. */
async function xWindows(pid: number): Promise<XWindow[]> {
  const { output } = await runProcess("xdotool", [
    "search",
    "--pid",
    String(pid),
  ]);
  const found: XWindow[] = [];
  for (const id of output.split(/\s+/).filter((t) => /^\d+$/.test(t))) {
    const info = (await runProcess("xwininfo", ["-id", id])).output;
    const number = (re: RegExp) => Number(re.exec(info)?.[1] ?? NaN);
    found.push({
      id,
      x: number(/Absolute upper-left X: +(-?\d+)/),
      y: number(/Absolute upper-left Y: +(-?\d+)/),
      width: number(/Width: (\d+)/),
      height: number(/Height: (\d+)/),
      viewable: /Map State: IsViewable/.test(info),
      unmanaged: /Override Redirect State: yes/.test(info),
    });
  }
  return found;
}

describe("windows that cannot be lost", () => {
  const bed = new PagesTestBed();
  let app: App;
  let pid: number;
  let monitors: Monitor[];

  const win = <T>(
    label: string,
    op: string,
    args: Record<string, unknown> = {},
  ) => windowOp<T>(app, label, op, args);
  const waitUntil = (
    what: string,
    check: () => Promise<boolean>,
    timeoutMs = 10000,
  ) => waitFor(check, timeoutMs, what);
  const visible = (label: string) => win<boolean>(label, "is_visible");
  const onAMonitor = (w: XWindow) => overlapsAMonitor(w, monitors);
  /** The main window (the large one) as the X server shows it, when it is mapped. */
  const mappedMain = async () =>
    (await xWindows(pid)).find((w) => w.viewable && w.width >= 500);
  const floaterXid = async () => {
    const floater = (await xWindows(pid)).find(
      (w) => w.viewable && w.width < 500 && w.height < 200,
    );
    assert.ok(floater, "the widget is mapped");
    return floater.id;
  };
  const clickInFloater = async (label: string) => {
    await app.switchToWindow("floater");
    try {
      const find = `[...document.querySelectorAll("button")].find((e) => e.textContent.trim() === ${JSON.stringify(label)} || e.title === ${JSON.stringify(label)})`;
      await app.waitFor(find, 5000);
      await app.run(`${find}.click(); return null;`);
    } finally {
      await app.switchToWindow("main");
    }
  };

  before(async () => {
    requireDesktop();
    await bed.useStandIn();
    app = await bed.startApp();
    pid = await readyWithTray(app);
    monitors = await win("main", "available_monitors");
    await waitUntil(
      "the tray icon",
      async () => (await runProcess(TRAY_HOST, ["props"], trayEnv)).code === 0,
    );
  });

  after(async () => {
    await bed.finish(app);
    await bed.close();
  });

  test("signed out, Start Recording in the widget brings the main window on screen with the sign-in", async () => {
    await app.waitFor("window.location.hash === '#/login'", 20000);
    await win("floater", "show");
    await win("main", "hide");
    await waitUntil("the hand-over", async () => !(await visible("main")));
    const logged = app.log.join("").length;
    await clickInFloater("Start Recording");
    await waitUntil("the start to be refused", async () =>
      app.log
        .join("")
        .slice(logged)
        .includes("the start from the widget did not take"),
    );
    const main = await mappedMain();
    assert.ok(
      main && onAMonitor(main),
      `main is on a monitor: ${JSON.stringify(main)}`,
    );
    assert.equal(main.unmanaged, false);
    assert.equal(await win("main", "is_minimized"), false);
    assert.equal(await app.run("return window.location.hash"), "#/login");
    assert.equal(
      await app.run("return window.__tnRecorder.state().status"),
      "idle",
    );
    await bed.storeSessionAndReload(app);
    await win("floater", "hide");
  });

  test("after the hand-over, Ctrl+W and a delete event on the widget only hide it", async () => {
    await app.run("window.location.hash = '#/'; return null;");
    await click(app, HAND_OVER);
    await waitUntil(
      "the hand-over",
      async () => (await visible("floater")) && !(await visible("main")),
    );
    const keys: [string, string][] = [
      ["Ctrl+W", "ctrl+w"],
      ["Alt+F4 (the window manager's delete event)", "alt+F4"],
    ];
    for (const [what, key] of keys) {
      const id = await floaterXid();
      const activated = await runProcess("xdotool", [
        "windowactivate",
        "--sync",
        id,
      ]);
      assert.equal(activated.code, 0, activated.output);
      const pressed = await runProcess("xdotool", [
        "key",
        "--clearmodifiers",
        key,
      ]);
      assert.equal(pressed.code, 0, pressed.output);
      await waitUntil(
        `${what} to take the widget away`,
        async () => !(await visible("floater")),
      );
      assert.deepEqual(
        await app.run(
          "return window.__tn.invoke('plugin:window|get_all_windows', {})",
        ),
        ["main", "floater"],
        `${what} left the widget`,
      );
      await tray("click", "Show/hide floating widget");
      await waitUntil(`the tray to bring the widget back after ${what}`, () =>
        visible("floater"),
      );
    }
    await tray("click", "Show");
    await waitUntil("the tray's Show", () => visible("main"));
    const main = await mappedMain();
    assert.ok(
      main && onAMonitor(main),
      `main is reachable: ${JSON.stringify(main)}`,
    );
    await win("floater", "hide");
  });

  test("a parked main window comes back on a monitor, managed, after a page reload or a second show", async () => {
    for (const reload of [true, false]) {
      // What an off-screen start does: the hidden main window parked beyond the rightmost monitor,
      // then shown there.
      await win("main", "hide");
      const edge = Math.max(
        ...monitors.map((m) => m.position.x + m.size.width),
      );
      await win("main", "set_position", {
        value: { type: "Logical", x: edge + 1000, y: 100 },
      });
      await win("main", "show");
      await waitUntil("the parked window to be mapped", async () => {
        const main = await mappedMain();
        return main !== undefined && main.unmanaged && !onAMonitor(main);
      });
      if (reload) {
        await app.run(
          "window.__tnBeforeReload = true; setTimeout(() => window.location.reload(), 0); return null;",
        );
        await app.waitFor(
          "!window.__tnBeforeReload && window.__tnPages && window.__tnPages.session().hydrated",
          20000,
        );
        // Nothing in the new page knows the window was parked: the reload itself brought it back.
        const main = await mappedMain();
        assert.ok(
          main && !main.unmanaged && onAMonitor(main),
          `not parked after the reload: ${JSON.stringify(main)}`,
        );
      }
      await tray("click", "Show");
      await waitUntil(
        `the main window on a monitor and managed (${reload ? "after a reload" : "second show"})`,
        async () => {
          const main = await mappedMain();
          return main !== undefined && !main.unmanaged && onAMonitor(main);
        },
      );
    }
  });
});
