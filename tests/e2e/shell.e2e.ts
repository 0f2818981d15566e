import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { App } from "./harness";

describe("window shell", () => {
  let app: App;
  before(async () => {
    app = await App.start();
  });
  after(async () => {
    await app?.stop();
  });

  test("the main page runs in the main window", async () => {
    assert.equal(await app.run("return window.__tn.label"), "main");
    assert.match(await app.driver.getCurrentUrl(), /^app:\/\/localhost\/index\.html/);
  });

  test("both windows exist with their configured sizes and flags", async () => {
    const state = await app.run<Record<string, unknown>>(`
      const q = (label, op) => window.__tn.invoke("plugin:window|" + op, { label });
      const out = {};
      for (const label of ["main", "floater"]) {
        out[label] = {
          visible: await q(label, "is_visible"),
          decorated: await q(label, "is_decorated"),
          resizable: await q(label, "is_resizable"),
          onTop: await q(label, "is_always_on_top"),
          size: await q(label, "inner_size"),
          title: await q(label, "title"),
        };
      }
      return out;`);
    assert.deepEqual(state, {
      main: {
        visible: true,
        decorated: true,
        resizable: true,
        onTop: false,
        size: { width: 1000, height: 700 },
        title: "TavroNotes",
      },
      floater: {
        visible: false,
        decorated: false,
        resizable: false,
        onTop: true,
        size: { width: 220, height: 72 },
        title: "TavroNotes",
      },
    });
  });

  test("an unknown command rejects with an error naming it", async () => {
    const error = await app.run<string>(`
      try { await window.__tn.invoke("system_audio_Start", {}); return "resolved"; }
      catch (e) { return String(e); }`);
    assert.equal(error, "command system_audio_Start not found");
  });

  test("a command without its channel argument names the command and the key", async () => {
    const error = await app.run<string>(`
      try { await window.__tn.invoke("system_audio_start", {}); return "resolved"; }
      catch (e) { return String(e); }`);
    assert.match(error, /system_audio_start/);
    assert.match(error, /onChunk/);
  });

  test("events reach the listeners of the emitting window in order", async () => {
    const received = await app.run<unknown[]>(`
      const got = [];
      const unlisten = await window.__tn.listen("test://ping", (e) => got.push([e.payload, e.source]));
      for (let i = 0; i < 20; i++) await window.__tn.emit("test://ping", i);
      const deadline = Date.now() + 5000;
      while (got.length < 20 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
      unlisten();
      return got;`);
    assert.deepEqual(
      received,
      Array.from({ length: 20 }, (_, i) => [i, "main"]),
    );
  });

  test("a page navigation away from the program's pages is refused", async () => {
    await app.run(`window.location.href = "http://127.0.0.1:9/elsewhere"; return null;`);
    await new Promise((r) => setTimeout(r, 500));
    const url = await app.driver.getCurrentUrl();
    assert.match(url, /^app:\/\/localhost\//);
  });
});
