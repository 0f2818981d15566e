import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { App } from "./harness";

async function waitForLog(app: App, pattern: RegExp): Promise<void> {
  const deadline = Date.now() + 5000;
  while (!pattern.test(app.log.join(""))) {
    if (Date.now() > deadline)
      assert.fail(`the program never logged ${pattern}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

describe("window shell", () => {
  let app: App;
  before(async () => {
    // Asks for the development server both ways: a normal build must ignore it.
    app = await App.start({ args: ["--dev"], env: { TN_DEV_SERVER: "1" } });
  });
  after(async () => {
    await app?.stop();
  });

  test("the main page runs in the main window", async () => {
    assert.equal(await app.run("return window.__tn.label"), "main");
    assert.match(
      await app.driver.getCurrentUrl(),
      /^app:\/\/localhost\/index\.html/,
    );
  });

  test("a normal build ignores --dev and TN_DEV_SERVER and serves its own pages", async () => {
    await waitForLog(app, /the development server is ignored/);
    await app.switchToWindow("main");
    assert.match(await app.driver.getCurrentUrl(), /^app:\/\/localhost\//);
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
    await app.run(
      `window.location.href = "http://127.0.0.1:9/elsewhere"; return null;`,
    );
    await new Promise((r) => setTimeout(r, 500));
    const url = await app.driver.getCurrentUrl();
    assert.match(url, /^app:\/\/localhost\//);
  });

  test("invoke round-trips JSON values and raw bytes", async () => {
    const result = await app.run<unknown[]>(`
      const value = { text: "h\u00e9llo \u2028", list: [1, 2.5, null, true], nested: { deep: [] } };
      const echoed = await window.__tn.invoke("plugin:ipc-probe|echo", { value });
      const bytes = new Uint8Array(70000);
      for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 7) & 255;
      const back = await window.__tn.invoke("plugin:ipc-probe|echo_bytes", bytes);
      let same = back instanceof Uint8Array && back.length === bytes.length;
      for (let i = 0; same && i < bytes.length; i++) same = back[i] === bytes[i];
      return [echoed, value, same];`);
    assert.deepEqual(result[0], result[1]);
    assert.equal(result[2], true);
  });

  test("channel messages arrive in the order sent, JSON and bytes", async () => {
    const result = await app.run<{ json: number[]; bytes: number[] }>(`
      const json = [], bytes = [];
      const a = new window.__tn.Channel((m) => json.push(m.seq));
      const b = new window.__tn.Channel((m) => bytes.push(m[0] | (m[1] << 8)));
      await window.__tn.invoke("plugin:ipc-probe|channel_sequence", { channel: a, count: 200 });
      await window.__tn.invoke("plugin:ipc-probe|channel_sequence", { channel: b, count: 300, bytes: 6400 });
      const deadline = Date.now() + 20000;
      while ((json.length < 200 || bytes.length < 300) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
      return { json, bytes };`);
    assert.deepEqual(
      result.json,
      Array.from({ length: 200 }, (_, i) => i),
    );
    assert.deepEqual(
      result.bytes,
      Array.from({ length: 300 }, (_, i) => i),
    );
  });

  test("two windows exchange events", async () => {
    await app.switchToWindow("floater");
    await app.waitFor("!!window.__tn");
    await app.run(`
      window.__got = [];
      await window.__tn.listen("test://to-floater", (e) => window.__got.push([e.payload, e.source]));
      return null;`);
    await app.switchToWindow("main");
    await app.run(`
      window.__got = [];
      await window.__tn.listen("test://to-main", (e) => window.__got.push([e.payload, e.source]));
      await window.__tn.emitTo("floater", "test://to-floater", { action: "pause" });
      return null;`);
    await app.switchToWindow("floater");
    await app.waitFor("window.__got.length === 1");
    assert.deepEqual(await app.run("return window.__got"), [
      [{ action: "pause" }, "main"],
    ]);
    await app.run(
      `await window.__tn.emitTo("main", "test://to-main", { status: "recording" }); return null;`,
    );
    await app.switchToWindow("main");
    await app.waitFor("window.__got.length === 1");
    await new Promise((r) => setTimeout(r, 300));
    assert.deepEqual(await app.run("return window.__got"), [
      [{ status: "recording" }, "floater"],
    ]);
  });

  test("a page of another origin cannot reach native code", async () => {
    // A sandboxed frame runs with an origin of its own ("null") inside the program's window, so its
    // calls reach the IPC handler, which must refuse them by their origin.
    const outcome = await app.run<{ messages: string[]; intrusions: number }>(`
      let intrusions = 0;
      const unlisten = await window.__tn.listen("test://intrusion", () => intrusions++);
      const messages = [];
      await new Promise((resolve) => {
        window.addEventListener("message", (e) => {
          messages.push(String(e.data));
          if (messages.length === 2) resolve();
        });
        const frame = document.createElement("iframe");
        frame.setAttribute("sandbox", "allow-scripts");
        frame.srcdoc = \`<script>
          parent.postMessage("loaded:" + self.origin, "*");
          fetch("app://localhost/ipc/" + encodeURIComponent("plugin:event|emit"), {
            method: "POST", headers: { "content-type": "application/json" },
            body: JSON.stringify({ event: "test://intrusion", payload: 1 }),
          }).then((r) => r.text().then((t) => parent.postMessage("answered:" + r.headers.get("x-tn-ipc") + ":" + t, "*")),
                  (e) => parent.postMessage("failed:" + e, "*"));
        <\/script>\`;
        document.body.appendChild(frame);
        setTimeout(resolve, 8000);
      });
      unlisten();
      return { messages, intrusions };`);
    assert.equal(outcome.messages[0], "loaded:null");
    assert.match(outcome.messages[1] ?? "", /^failed:/);
    assert.equal(outcome.intrusions, 0);
    await waitForLog(
      app,
      /\[ipc\] refused a request: requests from origin null may not call native code/,
    );
  });
});
