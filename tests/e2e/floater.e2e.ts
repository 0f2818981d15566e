// The floating widget, the cross-window bridge, the quit flow, the tray and share links in the
// real program, with openbox managing the Xvfb screen and a StatusNotifier host on the test bus.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { statSync } from "node:fs";
import { By } from "selenium-webdriver";
import { join } from "node:path";
import { App, runProcess } from "./harness";
import { answerFileDialog } from "./fileDialog";
import { PagesTestBed, clickText, session, type } from "./pagesSupport";
import { SEED_EMAILS } from "../service/state/seeds";
import {
  TRAY_HOST,
  programPid,
  type MappedWindow,
  type Monitor,
  overlapsAMonitor,
  readyWithTray,
  requireDesktop,
  savedRecordings,
  tray,
  trayEnv,
  viewableMainWindows,
  windowOp,
} from "./programWindows";

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

interface Geometry {
  visible: boolean;
  minimized: boolean;
  x: number;
  y: number;
}

describe("floating widget, tray, links and quitting in the real program", () => {
  const bed = new PagesTestBed();
  let app: App;

  const win = <T>(
    label: string,
    op: string,
    args: Record<string, unknown> = {},
  ) => windowOp<T>(app, label, op, args);
  const geometry = async (label: string): Promise<Geometry> => {
    const [visible, minimized, position] = await Promise.all([
      win<boolean>(label, "is_visible"),
      win<boolean>(label, "is_minimized"),
      win<{ x: number; y: number }>(label, "outer_position"),
    ]);
    return { visible, minimized, ...position };
  };
  const waitWindow = async (
    label: string,
    want: Partial<Geometry>,
    timeoutMs: number,
  ) => {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const g = await geometry(label);
      if (Object.entries(want).every(([k, v]) => g[k as keyof Geometry] === v))
        return g;
      if (Date.now() > deadline)
        throw new Error(
          `${label} is ${JSON.stringify(g)}, wanted ${JSON.stringify(want)}`,
        );
      await sleep(50);
    }
  };
  const recorderState = () =>
    app.run<{ status: string; photos: number; error: string | null }>(
      "return window.__tnRecorder.state();",
    );
  const waitStatus = async (status: string, ms = 20000) => {
    try {
      await app.waitFor(
        `window.__tnRecorder.state().status === ${JSON.stringify(status)}`,
        ms,
      );
    } catch (error) {
      const changes = await app
        .run<string[]>("return window.__tnRecorder.changes();")
        .catch(() => []);
      throw new Error(
        `${String(error)}; recorder ${JSON.stringify(await recorderState())}, changes ${changes.join(",")}`,
      );
    }
  };
  const inFloater = async <T>(fn: () => Promise<T>): Promise<T> => {
    await app.switchToWindow("floater");
    try {
      return await fn();
    } finally {
      await app.switchToWindow("main");
    }
  };
  const clickInFloater = (label: string) =>
    inFloater(async () => {
      // The widget mirrors the main window's state one event later: wait for the button.
      const find = `[...document.querySelectorAll("button")].find((e) => e.textContent.trim() === ${JSON.stringify(label)} || e.title === ${JSON.stringify(label)})`;
      await app.waitFor(find, 5000);
      await app.run(`${find}.click(); return null;`);
    });
  const gioOpen = (link: string) =>
    runProcess("gio", ["open", link], {
      HOME: app.home,
      XDG_DATA_HOME: join(app.home, ".local/share"),
      XDG_CONFIG_HOME: join(app.home, ".config"),
    });

  before(async () => {
    requireDesktop();
    await bed.useStandIn();
    app = await bed.startApp();
    await readyWithTray(app);
  });

  after(async () => {
    await app
      ?.run("await window.__tnRecorder.discard(); return null;")
      .catch(() => undefined);
    await bed.finish(app);
    await bed.close();
  });

  test("signed out: minimising shows no floater; a share link waits for the sign-in and goes there", async () => {
    await app.waitFor("window.location.hash === '#/login'", 20000);
    await win("main", "minimize");
    await waitWindow("main", { minimized: true }, 5000);
    await sleep(1500);
    assert.equal((await geometry("floater")).visible, false);
    await win("main", "unminimize");
    await waitWindow("main", { minimized: false }, 5000);

    const opened = await gioOpen("tavronotes://share/tok%20one");
    assert.equal(opened.code, 0, opened.output);
    await app.waitFor("window.location.hash === '#/login'", 10000);
    await app.waitFor("!!document.querySelector('#login-email')");
    const since = Date.now();
    await type(app, "#login-email", SEED_EMAILS.individual);
    await clickText(app, "Sign In");
    await app.waitFor(
      "document.body.textContent.includes('Verify Your Email')",
    );
    const code = await bed.service.waitForCode(SEED_EMAILS.individual, {
      purpose: "login",
      since,
    });
    await (
      await app.driver.findElement(By.css('[aria-label="Digit 1"]'))
    ).sendKeys(...code.split(""));
    await app.waitFor("window.location.hash === '#/shared/tok%20one'", 15000);
    assert.equal((await session(app)).signedIn, true);
  });

  test("signed in: minimising shows the floater within about a second; restoring hides it", async () => {
    await app.run("window.location.hash = '#/'; return null;");
    await win("main", "minimize");
    await waitWindow("floater", { visible: true }, 1500);
    await win("main", "unminimize");
    await win("main", "show");
    await waitWindow("floater", { visible: false }, 2000);
  });

  test("a share link opened while running reaches its route", async () => {
    const opened = await gioOpen("TAVRONOTES://share/abc%2Fd");
    assert.equal(opened.code, 0, opened.output);
    await app.waitFor("window.location.hash === '#/shared/abc%2Fd'", 15000);
    await app.run("window.location.hash = '#/'; return null;");
  });

  test("the tray: its three items and its left click", async () => {
    await app.waitFor("true");
    const deadline = Date.now() + 10000;
    while ((await runProcess(TRAY_HOST, ["props"], trayEnv)).code !== 0) {
      assert.ok(
        Date.now() < deadline,
        "the tray icon registered with the host",
      );
      await sleep(100);
    }
    const props = JSON.parse(await tray("props"));
    assert.equal(props.ItemIsMenu, false);
    assert.ok(props.IconSizes.length >= 1, "the icon is sent");
    const menu = JSON.parse(await tray("menu")) as { label: string }[];
    assert.deepEqual(
      menu.map((m) => m.label),
      ["Show", "Show/hide floating widget", "Quit"],
    );

    await tray("click", "Show/hide floating widget");
    await waitWindow("floater", { visible: true }, 5000);
    await tray("click", "Show/hide floating widget");
    await waitWindow("floater", { visible: false }, 5000);

    await win("main", "hide");
    await waitWindow("main", { visible: false }, 5000);
    await tray("context");
    await sleep(700);
    assert.equal(
      (await geometry("main")).visible,
      false,
      "a right click leaves it to the menu",
    );
    await tray("activate");
    await waitWindow("main", { visible: true }, 5000);
    await win("main", "hide");
    await waitWindow("main", { visible: false }, 5000);
    await tray("click", "Show");
    await waitWindow("main", { visible: true }, 5000);
  });

  test("the widget drives the recorder while the main window stays minimised and off every monitor", async () => {
    await win("main", "minimize");
    await waitWindow("main", { minimized: true }, 5000);
    await waitWindow("floater", { visible: true }, 2000);
    const monitors = await win<Monitor[]>("main", "available_monitors");
    const onAMonitor = (w: MappedWindow) => overlapsAMonitor(w, monitors);
    const pid = programPid(app);
    await clickInFloater("Start Recording");
    const seen: MappedWindow[][] = [];
    const deadline = Date.now() + 20000;
    while ((await recorderState()).status !== "recording") {
      seen.push(await viewableMainWindows(pid));
      assert.ok(
        Date.now() < deadline,
        `the recording started: ${JSON.stringify(await recorderState())}`,
      );
    }
    // The main window is put back after the start: watched until it is minimised again.
    const settled = Date.now() + 1500;
    while (Date.now() < settled || !(await geometry("main")).minimized) {
      seen.push(await viewableMainWindows(pid));
      assert.ok(Date.now() < deadline, "the main window was minimised again");
    }
    assert.ok(seen.length > 1, "the screen was sampled while it started");
    assert.deepEqual(
      seen.flat().filter(onAMonitor),
      [],
      "the main window never showed on a monitor",
    );
    await inFloater(() =>
      app.waitFor(
        "document.querySelector('[data-testid=floater-widget]').dataset.active === 'true'",
      ),
    );
    const floaterSize = await win<{ width: number; height: number }>(
      "floater",
      "inner_size",
    );
    assert.deepEqual(floaterSize, { width: 240, height: 80 });

    await clickInFloater("Pause");
    await waitStatus("paused");
    await clickInFloater("Resume");
    await waitStatus("recording");

    await clickInFloater("Discard");
    await sleep(500);
    assert.equal(
      (await recorderState()).status,
      "recording",
      "one click only asks",
    );
    await inFloater(() =>
      app.waitFor("document.body.textContent.includes('Confirm?')"),
    );
    await inFloater(() =>
      app.waitFor("document.body.textContent.includes('Discard')", 5000),
    );
    await clickInFloater("Discard");
    await clickInFloater("Confirm?");
    await waitStatus("idle");
    await app.waitFor("window.location.hash === '#/'");

    const before = savedRecordings(app.home).length;
    await clickInFloater("Start Recording");
    await waitStatus("recording");
    await sleep(1500);
    await clickInFloater("Stop");
    await waitStatus("idle", 30000);
    await app.waitFor("window.location.hash === '#/'");
    const saved = savedRecordings(app.home);
    assert.equal(saved.length, before + 1, "the stopped recording was saved");
    const main = await geometry("main");
    assert.equal(
      main.minimized,
      true,
      "stop does not bring the main window up",
    );
    await inFloater(() =>
      app.waitFor(
        "document.querySelector('[data-testid=floater-widget]').dataset.active === 'false'",
      ),
    );
    assert.deepEqual(await win("floater", "inner_size"), {
      width: 190,
      height: 48,
    });
  });

  test("Start Recording while a recording waits for its save brings the main window with the dialog", async () => {
    await win("main", "unminimize");
    await win("main", "show");
    await app.run("await window.__tnRecorder.start(); return null;");
    await waitStatus("recording");
    await app.run("await window.__tnRecorder.stop(); return null;");
    await waitStatus("reviewing", 30000);
    await win("main", "minimize");
    await waitWindow("floater", { visible: true }, 2000);
    await clickInFloater("Start Recording");
    await waitWindow("main", { minimized: false, visible: true }, 5000);
    assert.equal((await recorderState()).status, "reviewing");
    await app.waitFor(
      "window.location.hash === '#/recording' && !!document.querySelector('[role=dialog][aria-label=\"Save Recording\"]')",
    );
    await app.run("await window.__tnRecorder.discard(); return null;");
    await waitStatus("idle");
  });

  test("a recording made on the recording screen with a photo ends in the save dialog and is saved", async () => {
    const photo = join(app.home, "Pictures-board.png");
    {
      // A 1×1 PNG.
      execFileSync("python3", [
        "-c",
        "import base64,sys;open(sys.argv[1],'wb').write(base64.b64decode('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=='))",
        photo,
      ]);
      await app.run("window.location.hash = '#/'; return null;");
      await app.run("window.__tnRecorder.start(); return null;");
      await app.waitFor("window.location.hash === '#/recording'");
      await waitStatus("recording");
      await app.waitFor("document.body.textContent.includes('Capture Photo')");
      await clickText(app, "Capture Photo");
      await answerFileDialog("Open", photo);
      await app.waitFor("window.__tnRecorder.state().photos === 1", 15000);
      await app.waitFor(
        "document.body.textContent.includes('Captured this session · 1')",
      );
      await clickText(app, "Stop");
      await waitStatus("reviewing", 30000);
      await app.waitFor(
        '!!document.querySelector(\'[role=dialog][aria-label="Save Recording"] img[alt="Pictures-board.png"]\')',
      );
      const before = savedRecordings(app.home).length;
      await type(
        app,
        "[placeholder='e.g., Weekly Team Standup']",
        "Board review",
      );
      await clickText(app, "Save Recording");
      await app.waitFor("window.location.hash === '#/'", 5000);
      await waitStatus("idle", 30000);
      const saved = savedRecordings(app.home);
      assert.equal(saved.length, before + 1);
    }
  });

  test("the widget's Stop while the service is in maintenance: listed as pending, then registered with its audio", async () => {
    await app.run("window.location.hash = '#/'; return null;");
    await win("main", "minimize");
    await waitWindow("main", { minimized: true }, 5000);
    await waitWindow("floater", { visible: true }, 2000);
    await bed.service.clearRequests();
    // The save's registration and the queue run it starts at once both meet the maintenance.
    const maintenance = await bed.service.addFaultRule({
      path: "/database/upload",
      status: 503,
      message: "Down for maintenance",
    });
    await clickInFloater("Start Recording");
    await waitStatus("recording");
    const id = await app.run<string>(
      "return window.__tnRecorder.instance.meetingId;",
    );
    await app.waitFor(
      "window.__tnRecorder.controller().recordedSamples >= 16000",
      20000,
    );
    await clickInFloater("Stop");
    await waitStatus("idle", 30000);
    await app.waitFor(
      `window.__tnSaving.pendingView().entries.some((e) => e.id === ${JSON.stringify(id)} && e.attempts >= 1)`,
      30000,
    );
    const answered = (await bed.service.requests())
      .filter((r) => r.path === "/api/database/upload")
      .map((r) => r.outcome);
    assert.ok(answered.length >= 2, "the save and the queue run were sent");
    assert.deepEqual(new Set(answered), new Set([503]));
    assert.equal(
      await app.run("return window.__tnSaving.saveFailure();"),
      null,
      "no failure on Home",
    );
    const row = `document.querySelector('[data-testid=recording-row][data-id=${JSON.stringify(id)}]')`;
    await app.run("window.location.hash = '#/history'; return null;");
    await app.waitFor(`${row}?.dataset.pending === 'true'`, 20000);

    await bed.service.removeFaultRule(maintenance);
    // The network's return, as the web view reports it, runs the queue.
    await app.run("window.dispatchEvent(new Event('online')); return null;");
    const deadline = Date.now() + 120000;
    let stored;
    while (
      !(stored = (await bed.service.recordings(SEED_EMAILS.individual)).find(
        (r) => r.record.id === id,
      ))
    ) {
      assert.ok(Date.now() < deadline, "the recording reached the service");
      await sleep(250);
    }
    const audio = savedRecordings(app.home).find((path) => path.includes(id));
    assert.ok(audio, "the audio stays in the recordings folder");
    assert.equal(stored.record.file_location, "local");
    assert.equal(stored.record.file_url, audio);
    assert.ok(
      statSync(audio).size >= 44 + 2 * 16000,
      "the second of audio recorded is on disk",
    );
    await app.waitFor(
      "window.__tnSaving.pendingView().entries.length === 0",
      20000,
    );
    await app.waitFor(
      `!!${row} && ${row}.dataset.pending === undefined`,
      20000,
    );
  });
});
