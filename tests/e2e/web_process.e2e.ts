// The web process behind the windows: one for both windows, and a reload that tells the user and
// the pages when it ends.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { App, runProcess, waitUntil } from "./harness";
import { programPid, stopProgram, webProcesses } from "./programWindows";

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
    await stopProgram(app, program);
  });

  test("both windows' pages run in one web process", async () => {
    assert.equal(webProcesses(program).length, 1);
    assert.equal(
      await app.run<unknown>("return window.__TN_IPC__.webProcessEnded"),
      null,
    );
  });

  test("when it ends, the program lives on and reloads both pages in one new web process", async () => {
    const [victim] = webProcesses(program);
    process.kill(victim, "SIGKILL");
    // WebDriver ends its session when the page's process dies, so the program is watched from
    // outside: its log, its processes. What the reloaded page does with the flag is covered by the
    // page's own tests (webProcessNotice).
    for (const label of ["main", "floater"]) {
      await waitUntil(
        () =>
          app.log
            .join("")
            .includes(
              `[shell] window "${label}" reloaded its page after its web process ended`,
            ),
        20000,
        `the reload of "${label}"`,
      );
      assert.match(
        app.log.join(""),
        new RegExp(
          `\\[shell\\] the web process of window "${label}" ended \\(crashed\\); reloading its page`,
        ),
      );
    }
    const after = webProcesses(program);
    assert.equal(after.length, 1);
    assert.notEqual(after[0], victim);
    assert.ok(
      readFileSync(`/proc/${program}/stat`, "utf8").length > 0,
      "the program is still running",
    );
  });

  test("a web process that keeps ending is not started again, and the user is told", async () => {
    const count = (text: string) => app.log.join("").split(text).length - 1;
    const reloaded = `[shell] window "main" reloaded its page after its web process ended`;
    // Ended once by the test above; ended twice more in a row, each time once the pages are back.
    for (const end of [2, 3]) {
      await waitUntil(
        () => webProcesses(program).length === 1,
        20000,
        "a web process",
      );
      process.kill(webProcesses(program)[0], "SIGKILL");
      if (end === 2)
        await waitUntil(
          () => count(reloaded) === 2,
          20000,
          "the second reload",
        );
    }
    for (const label of ["main", "floater"]) {
      await waitUntil(
        () =>
          app.log
            .join("")
            .includes(
              `[shell] the web process of window "${label}" ended (crashed), 3 times in a short time; not reloading its page again`,
            ),
        20000,
        `"${label}" given up`,
      );
    }
    assert.equal(count(reloaded), 2, "no third reload");
    let shown = "";
    const deadline = Date.now() + 10000;
    while (Date.now() < deadline) {
      const { output } = await runProcess("xdotool", [
        "search",
        "--onlyvisible",
        "--name",
        "TavroNotes stopped working",
      ]);
      shown = output.trim();
      if (/^\d+/.test(shown)) break;
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.match(shown, /^\d+/, "the message is on the screen");
  });
});
