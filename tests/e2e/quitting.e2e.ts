// Quitting the real program every way there is, while a recording runs and while a long on-device
// pass finishes one: the main window comes forward, the program ends by itself inside its bound
// (neither the page's cap nor the shell's hard exit is reached) and the recording is on disk and
// queued or registered. openbox manages the Xvfb screen; a StatusNotifier host drives the tray.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join } from "node:path";
import { App, ROOT, runProcess } from "./harness";
import { PagesTestBed, click } from "./pagesSupport";
import {
  TRAY_HOST,
  programPid,
  running,
  savedRecordings,
  tray,
  trayEnv,
  viewableMainWindows,
} from "./programWindows";
import { SEED_EMAILS } from "../service/state/seeds";

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
/** Only a guard against a hung run: the bound itself is checked in the program's own log. */
const GIVE_UP_MS = 90_000;
const PAGE_CAP_TEXT = "[quit] the exit save is taking long";
const SHELL_CAP_TEXT = "did not end the program in time";

interface Way {
  name: string;
  /** Keys reach a focused main window; the others quit with the main window handed to the widget. */
  keys: boolean;
  /** What the shell logs when the request reaches it natively. */
  shellSays?: string;
  quit(app: App, pid: number): Promise<void>;
}

/** Activates the main window and types `keys` into it. */
async function typeIntoMain(pid: number, keys: string): Promise<void> {
  const [main] = await viewableMainWindows(pid);
  assert.ok(main, "the main window is on the screen");
  for (const args of [
    ["windowactivate", "--sync", main.id],
    ["key", "--clearmodifiers", keys],
  ]) {
    const { code, output } = await runProcess("xdotool", args);
    assert.equal(code, 0, output);
  }
}

const ways: Way[] = [
  {
    name: "the widget's quit button",
    keys: false,
    async quit(app) {
      await app.switchToWindow("floater");
      await click(app, 'button[title="Quit TavroNotes"]');
    },
  },
  {
    name: "the tray's Quit",
    keys: false,
    async quit() {
      await tray("click", "Quit");
    },
  },
  {
    name: "SIGTERM",
    keys: false,
    shellSays: "[shell] terminate signal: asking the main window to close",
    async quit(_, pid) {
      process.kill(pid, "SIGTERM");
    },
  },
  {
    name: "Ctrl+Q",
    keys: true,
    shellSays: "[shell] Ctrl+Q: asking the main window to close",
    quit: (_, pid) => typeIntoMain(pid, "ctrl+q"),
  },
  {
    name: "closing the main window",
    keys: true,
    // The window manager's close (Alt+F4 in openbox) sends the window its delete event.
    quit: (_, pid) => typeIntoMain(pid, "alt+F4"),
  },
];

/** The pending-sync queue in the program's settings file, read after it ended. */
function queuedAudioPaths(home: string): string[] {
  const share = join(home, ".local", "share");
  for (const folder of readdirSync(share)) {
    try {
      const settings = JSON.parse(
        readFileSync(join(share, folder, "zorvane-desktop.json"), "utf8"),
      ) as { pendingRecordingSync?: { audioPath: string }[] };
      return (settings.pendingRecordingSync ?? []).map((e) => e.audioPath);
    } catch {
      // not the program's folder
    }
  }
  return [];
}

describe("quitting every way while a recording runs or finishes", () => {
  const bed = new PagesTestBed();
  let resources: string;

  before(async () => {
    resources = mkdtempSync(join(tmpdir(), "tn-e2e-quitting-"));
    mkdirSync(join(resources, "models"));
    execFileSync("python3", [
      join(ROOT, "tests/tools/make_tiny_whisper_model.py"),
      join(resources, "models/ggml-base.en-q5_1.bin"),
    ]);
    await bed.useStandIn();
  });
  after(async () => {
    await bed.service?.setLiveSwitches({ refuse: null }).catch(() => undefined);
    await bed.close();
    rmSync(resources, { recursive: true, force: true });
  });

  const states = ["recording", "a long stop-time pass"] as const;
  for (const state of states)
    for (const way of ways) {
      // The widget offers its quit button while it shows; one case of it is enough.
      if (way.name === "the widget's quit button" && state !== "recording")
        continue;
      test(`${way.name} during ${state}`, async () => {
        const longPass = state === "a long stop-time pass";
        // Without a live socket the recording is transcribed on the device when it stops.
        await bed.service.setLiveSwitches({
          refuse: longPass ? { status: 403, reason: "no" } : null,
        });
        const app = await bed.startApp({ TN_RESOURCE_DIR: resources });
        try {
          await bed.storeSessionAndReload(app, SEED_EMAILS.individual);
          await app.waitFor("window.__tnRecorder", 20000);
          const pid = programPid(app);
          trayEnv.TN_TRAY_ITEM_PID = String(pid);
          await app.run("await window.__tnRecorder.start(); return null;");
          await app.waitFor(
            "window.__tnRecorder.state().status === 'recording' && window.__tnRecorder.controller().recordedSamples >= 24000",
            20000,
          );
          assert.equal(
            (
              await app.run<{ offlineMode: boolean }>(
                "return window.__tnRecorder.controller();",
              )
            ).offlineMode,
            longPass,
          );
          if (!way.keys) {
            await app.run(
              `await window.__tn.invoke("plugin:window|minimize", { label: "main" }); return null;`,
            );
            await app.waitFor(
              `window.__tn.invoke("plugin:window|is_visible", { label: "floater" }).then((v) => (window.__floaterUp = v)) && window.__floaterUp`,
              5000,
            );
          }
          if (longPass) {
            await app.run(
              "window.__tnRecorder.holdOnDeviceAnswers(); void window.__tnRecorder.stop(); return null;",
            );
            await app.waitFor(
              "window.__tnRecorder.heldOnDeviceCalls() === 1 && window.__tnRecorder.state().status === 'stopping'",
              20000,
            );
          }
          const samples = (
            await app.run<{ recordedSamples: number }>(
              "return window.__tnRecorder.controller();",
            )
          ).recordedSamples;
          if (way.name === "the tray's Quit") {
            while ((await runProcess(TRAY_HOST, ["props"], trayEnv)).code !== 0)
              await sleep(100);
          }

          await way.quit(app, pid);
          // xwininfo reads the X server's view: the main window (the large one) is mapped, on the
          // screen, before the program ends.
          let cameForward = false;
          const giveUp = Date.now() + GIVE_UP_MS;
          while (running(pid)) {
            assert.ok(Date.now() < giveUp, "the program ended");
            if (!cameForward)
              cameForward = (await viewableMainWindows(pid)).some(
                (w) => w.x >= 0 && w.x < 1920,
              );
            await sleep(50);
          }
          const log = app.log.join("");
          assert.ok(
            cameForward,
            "the main window came forward before the exit",
          );
          assert.ok(
            !log.includes(PAGE_CAP_TEXT),
            "the page's cap was not reached",
          );
          assert.ok(
            !log.includes(SHELL_CAP_TEXT),
            "the shell's bound was not reached",
          );
          if (way.shellSays) assert.ok(log.includes(way.shellSays), log);
          if (longPass)
            assert.match(
              log,
              /\[recording\] quitting: the on-device pass stopped after 0 of 1 pieces/,
            );

          const saved = savedRecordings(app.home);
          assert.equal(saved.length, 1, "the recording was saved");
          assert.ok(
            statSync(saved[0]).size >= 44 + 2 * samples,
            "the audio up to the quit is on disk",
          );
          const id = basename(dirname(saved[0]));
          const registered = (
            await bed.service.recordings(SEED_EMAILS.individual)
          ).some((r) => r.record.id === id);
          assert.ok(
            registered || queuedAudioPaths(app.home).includes(saved[0]),
            "the recording is queued or registered",
          );
        } finally {
          await bed.finish(app);
        }
      });
    }
});
