// Files a page opens piece by piece belong to that page: the program closes them when the page
// reloads, when its window goes and when the web process under it ends. Watched from outside,
// through the program's open descriptors.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { App, waitUntil } from "./harness";
import { programPid, stopProgram, webProcesses } from "./programWindows";

/** How many descriptors of the program lead to `file`. */
function descriptorsOf(program: number, file: string): number {
  let count = 0;
  for (const fd of readdirSync(`/proc/${program}/fd`)) {
    try {
      if (readlinkSync(`/proc/${program}/fd/${fd}`) === file) count += 1;
    } catch {
      // closed meanwhile
    }
  }
  return count;
}

describe("files opened by a page", () => {
  let app: App;
  let program: number;
  let mainFile: string;
  let floaterFile: string;

  const open = (path: string) =>
    app.run<number>(
      `return window.__tn.invoke("plugin:fs|open", { path: arguments[0], options: { read: true } });`,
      path,
    );

  before(async () => {
    app = await App.start();
    program = programPid(app);
    mainFile = join(app.home, "Downloads", "main-import.wav");
    floaterFile = join(app.home, "Downloads", "floater-import.wav");
    writeFileSync(mainFile, "RIFF main");
    writeFileSync(floaterFile, "RIFF floater");
  });
  after(async () => {
    await stopProgram(app, program);
  });

  test("a reload closes the page's files and leaves the other window's open", async () => {
    await app.switchToWindow("floater");
    await open(floaterFile);
    await app.switchToWindow("main");
    const rid = await open(mainFile);
    assert.equal(descriptorsOf(program, mainFile), 1);
    assert.equal(descriptorsOf(program, floaterFile), 1);

    await app.run("location.reload();");
    await app.waitFor(
      "window.__TN_IPC__ && window.__TN_IPC__.handler !== undefined && !!window.__tn",
      20000,
    );
    await waitUntil(
      () => descriptorsOf(program, mainFile) === 0,
      10000,
      "the main page's file to close",
    );
    assert.equal(descriptorsOf(program, floaterFile), 1);
    const reread = await app.run<string>(
      `try { await window.__tn.invoke("plugin:fs|read", { rid: arguments[0], len: 4 }); return "read"; }
       catch (e) { return String(e); }`,
      rid,
    );
    assert.match(reread, new RegExp(`no open file with id ${rid}`));
  });

  test("the floater's window going closes its files", async () => {
    await app.run(
      `await window.__tn.invoke("plugin:window|destroy", { label: "floater" });`,
    );
    await waitUntil(
      () => descriptorsOf(program, floaterFile) === 0,
      10000,
      "the floater's file to close",
    );
  });

  test("the web process ending closes the files of its pages", async () => {
    await open(mainFile);
    assert.equal(descriptorsOf(program, mainFile), 1);
    const [victim] = webProcesses(program);
    process.kill(victim, "SIGKILL");
    // WebDriver ends its session with the page's process; the program is watched from outside.
    await waitUntil(
      () => descriptorsOf(program, mainFile) === 0,
      20000,
      "the crashed page's file to close",
    );
    await waitUntil(
      () =>
        app.log
          .join("")
          .includes(
            `[shell] window "main" reloaded its page after its web process ended`,
          ),
      20000,
      "the main page's reload",
    );
  });
});
