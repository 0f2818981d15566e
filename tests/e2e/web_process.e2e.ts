// The web process behind the windows: one for both windows, and a reload that tells the user and
// the pages when it ends.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readFileSync, realpathSync } from "node:fs";
import { App, PROGRAM } from "./harness";

/** The program's process id, found by its private home folder. */
function programPid(app: App): number {
  const exe = realpathSync(PROGRAM);
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (realpathSync(`/proc/${entry}/exe`) !== exe) continue;
      const environ = readFileSync(`/proc/${entry}/environ`, "utf8").split(
        "\0",
      );
      if (environ.includes(`HOME=${app.home}`)) return Number(entry);
    } catch {
      // gone or not ours
    }
  }
  throw new Error("the program's process was not found");
}

/** The live web processes the program started (WebKit names them WebKitWebProcess). */
function webProcesses(program: number): number[] {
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

describe("the web process", () => {
  let app: App;
  let program: number;
  before(async () => {
    app = await App.start();
    program = programPid(app);
    // The floater's page is loaded too (it is created hidden).
    await app.switchToWindow("floater");
    await app.waitFor(
      "window.__TN_IPC__ && window.__TN_IPC__.handler !== undefined",
      20000,
    );
    await app.switchToWindow("main");
  });
  after(async () => {
    await app?.stop();
  });

  test("both windows' pages run in one web process", async () => {
    assert.equal(webProcesses(program).length, 1);
    assert.equal(
      await app.run<unknown>("return window.__TN_IPC__.webProcessEnded"),
      null,
    );
  });

  test("when it ends, both pages are reloaded, learn why, and the main window tells the user", async () => {
    const [victim] = webProcesses(program);
    process.kill(victim, "SIGKILL");

    await app.waitFor(
      "window.__TN_IPC__ && window.__TN_IPC__.webProcessEnded",
      20000,
    );
    await app.waitFor(
      "window.__TN_IPC__.handler !== undefined && !!window.__tn",
      20000,
    );
    assert.deepEqual(
      await app.run<unknown>("return window.__TN_IPC__.webProcessEnded"),
      {
        reason: "crashed",
        count: 1,
      },
    );
    // The reloaded page reaches native code again.
    assert.equal(
      typeof (await app.run<string>(
        'return window.__tn.invoke("plugin:app|version")',
      )),
      "string",
    );
    await app.waitFor(
      "document.querySelectorAll('[role=alertdialog]').length === 1",
      10000,
    );
    const notice = await app.run<string>(
      "return document.querySelector('[role=alertdialog]').textContent",
    );
    assert.match(notice, /TavroNotes was reloaded/);
    assert.match(
      notice,
      /If you were recording, that recording was interrupted/,
    );

    await app.switchToWindow("floater");
    await app.waitFor(
      "window.__TN_IPC__.webProcessEnded && window.__TN_IPC__.handler !== undefined",
      20000,
    );
    assert.equal(
      await app.run<number>(
        "return document.querySelectorAll('[role=alertdialog]').length",
      ),
      0,
    );
    await app.switchToWindow("main");

    assert.equal(
      webProcesses(program).filter((pid) => pid !== victim).length,
      1,
    );
    assert.match(
      app.log.join(""),
      /\[shell\] the web process of window "main" ended \(crashed\); reloading its page/,
    );
  });
});
