import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { createServer, type Server } from "node:http";
import {
  chmodSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { App, PROGRAM, runProcess } from "./harness";

// A launcher that records what the opener hands to the desktop, one line per argument.
function recordingLauncher(dir: string): {
  command: string;
  opened: () => string[];
} {
  const log = join(dir, "opened.log");
  const command = join(dir, "open");
  writeFileSync(
    command,
    `#!/bin/sh\nfor a in "$@"; do printf '%s\\n' "$a" >> '${log}'; done\n`,
  );
  chmodSync(command, 0o755);
  return {
    command,
    opened: () =>
      existsSync(log)
        ? readFileSync(log, "utf8").split("\n").filter(Boolean)
        : [],
  };
}

async function eventually<T>(
  read: () => T,
  done: (value: T) => boolean,
  timeoutMs = 10000,
): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = read();
    if (done(value) || Date.now() > deadline) return value;
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Runs one service call in the current page; answers {ok, value} or {ok: false, error}.
const CALL = `
  const [name, args] = arguments;
  try { return { ok: true, value: await window.__tn.invoke(name, args) }; }
  catch (e) { return { ok: false, error: String(e) }; }`;

interface CallResult {
  ok: boolean;
  value?: unknown;
  error?: string;
}

describe("shell services: files, fetch, opener, start at login, deep links", () => {
  let app: App;
  let scratch: string;
  let launcher: ReturnType<typeof recordingLauncher>;
  let server: Server;
  let serverOrigin: string;
  const serverHits: string[] = [];

  const call = (name: string, args: Record<string, unknown> = {}) =>
    app.run<CallResult>(CALL, name, args);

  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), "tn-e2e-svc-"));
    launcher = recordingLauncher(scratch);
    server = createServer((req, res) => {
      serverHits.push(req.url ?? "");
      res.setHeader("x-served-by", "loopback");
      res.end("pong");
    });
    await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
    const address = server.address();
    serverOrigin = `http://127.0.0.1:${typeof address === "object" && address ? address.port : 0}`;
    app = await App.start({
      env: { TN_OPENER_COMMAND: launcher.command },
      args: ["tavronotes://share/first-start"],
    });
  });
  after(async () => {
    await app?.stop();
    server?.close();
    rmSync(scratch, { recursive: true, force: true });
  });

  test("the first start's own link is the current deep link", async () => {
    assert.deepEqual(await call("plugin:deep-link|get_current"), {
      ok: true,
      value: ["tavronotes://share/first-start"],
    });
  });

  test("a native fetch reaches a loopback server and is refused outside the allowed hosts", async () => {
    const fetched = await app.run<{
      status: number;
      header: string;
      text: string;
    }>(
      `const rid = await window.__tn.invoke("plugin:http|fetch",
         { clientConfig: { method: "GET", url: arguments[0] + "/ping", headers: [["x-test", "1"]] } });
       const sent = await window.__tn.invoke("plugin:http|fetch_send", { rid });
       const body = await window.__tn.invoke("plugin:http|fetch_read_body", { rid: sent.rid });
       const header = sent.headers.find((h) => h[0] === "x-served-by");
       return { status: sent.status, header: header && header[1], text: new TextDecoder().decode(body) };`,
      serverOrigin,
    );
    assert.deepEqual(fetched, {
      status: 200,
      header: "loopback",
      text: "pong",
    });
    for (const url of [
      "http://example.com/",
      "https://example.com/",
      "http://tavronotes.app/",
    ]) {
      const refused = await call("plugin:http|fetch", {
        clientConfig: { method: "GET", url, headers: [] },
      });
      assert.equal(refused.ok, false, url);
      assert.match(refused.error ?? "", /refused|not allowed/i);
    }
    assert.deepEqual(serverHits, ["/ping"]);
  });

  test("files inside the user's folders are reachable; outside paths and escapes are refused", async () => {
    const outside = join(scratch, "outside");
    mkdirSync(outside, { recursive: true });
    writeFileSync(join(outside, "secret"), "outside");
    symlinkSync(outside, join(app.home, "Downloads", "link"));
    const inside = join(app.home, "Downloads", "e2e.txt");
    const written = await app.run<string>(
      `const [path] = arguments;
       await window.__tn.invoke("plugin:fs|write_text_file", new TextEncoder().encode("recorded"),
         { headers: { "x-tn-args": encodeURIComponent(JSON.stringify({ path })) } });
       return window.__tn.invoke("plugin:fs|read_text_file", { path });`,
      inside,
    );
    assert.equal(written, "recorded");
    assert.equal(readFileSync(inside, "utf8"), "recorded");

    for (const path of [
      join(outside, "secret"),
      `${app.home}/Downloads/../${"../".repeat(8)}${outside.slice(1)}/secret`,
      join(app.home, "Downloads", "link", "secret"),
      "/etc/passwd",
    ]) {
      const read = await call("plugin:fs|read_text_file", { path });
      assert.equal(read.ok, false, path);
    }
    const overwrite = await app.run<CallResult>(
      `try {
         await window.__tn.invoke("plugin:fs|write_text_file", new TextEncoder().encode("changed"),
           { headers: { "x-tn-args": encodeURIComponent(JSON.stringify({ path: arguments[0] })) } });
         return { ok: true };
       } catch (e) { return { ok: false, error: String(e) }; }`,
      join(app.home, "Downloads", "link", "secret"),
    );
    assert.equal(overwrite.ok, false);
    assert.equal(readFileSync(join(outside, "secret"), "utf8"), "outside");
  });

  test("the opener opens allowed schemes and qualifying link clicks with the system", async () => {
    assert.equal(
      (
        await call("plugin:opener|open_url", {
          url: "https://example.org/opened",
        })
      ).ok,
      true,
    );
    assert.equal(
      (await call("plugin:opener|open_url", { url: "mailto:team@example.org" }))
        .ok,
      true,
    );
    for (const url of [
      "file:///etc/passwd",
      "javascript:alert(1)",
      "ftp://example.org/",
    ]) {
      assert.equal(
        (await call("plugin:opener|open_url", { url })).ok,
        false,
        url,
      );
    }
    await app.run(`
      const add = (id, href, target) => {
        const a = document.createElement("a");
        a.id = id; a.href = href; a.textContent = id;
        if (target) a.target = target;
        a.style.cssText = "position:fixed;left:10px;top:" + (10 + 30 * document.querySelectorAll("a.tn-e2e").length) + "px;z-index:99999";
        a.className = "tn-e2e";
        document.body.appendChild(a);
        return a;
      };
      add("handled", "https://example.org/handled", "_blank")
        .addEventListener("click", (e) => e.preventDefault());
      add("blank", "https://example.org/blank", "_blank");
      add("ctrl", "https://example.org/ctrl");
      add("file", "file:///etc/hosts", "_blank");
      return null;`);
    for (const id of ["handled", "file", "blank"])
      await app.driver.findElement({ id }).click();
    await app.run(`document.getElementById("ctrl").dispatchEvent(
      new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ctrlKey: true })); return null;`);
    await eventually(launcher.opened, (o) => o.length >= 4);
    await new Promise((r) => setTimeout(r, 300)); // room for a wrongly opened link to show up
    const opened = launcher.opened();
    // Each URL goes to its own launcher process, so the lines may arrive in any order.
    assert.deepEqual([...opened].sort(), [
      "https://example.org/blank",
      "https://example.org/ctrl",
      "https://example.org/opened",
      "mailto:team@example.org",
    ]);
    assert.match(await app.driver.getCurrentUrl(), /^app:\/\/localhost\//);
  });

  test("start at login is enabled and disabled by the main window and refused to the floater", async () => {
    const entry = join(
      app.home,
      ".config",
      "autostart",
      "com.kelmora.zorvane-desktop.desktop",
    );
    assert.equal((await call("plugin:autostart|enable")).ok, true);
    assert.deepEqual(await call("plugin:autostart|is_enabled"), {
      ok: true,
      value: true,
    });
    assert.match(readFileSync(entry, "utf8"), /^Exec=".*tavronotes"$/m);
    assert.equal((await call("plugin:autostart|disable")).ok, true);
    assert.deepEqual(await call("plugin:autostart|is_enabled"), {
      ok: true,
      value: false,
    });
    assert.equal(existsSync(entry), false);

    await app.switchToWindow("floater");
    try {
      await app.waitFor("!!window.__tn", 20000);
      const refused = await call("plugin:autostart|enable");
      assert.equal(refused.ok, false);
      assert.equal(existsSync(entry), false);
    } finally {
      await app.switchToWindow("main");
    }
  });

  test("a second start hands its link over and exits 0; the running windows stay as they were", async () => {
    const windows = `const q = (label) => window.__tn.invoke("plugin:window|is_visible", { label });
      return [await q("main"), await q("floater")];`;
    const before = await app.run<boolean[]>(windows);
    await app.run(`window.__links = [];
      await window.__tn.listen("deep-link://new-url", (e) => window.__links.push(e.payload));
      return null;`);
    const second = await runProcess(
      PROGRAM,
      ["zorvaneapp://action-items?bucket=overdue"],
      { HOME: app.home },
    );
    assert.equal(second.code, 0, second.output);
    await app.waitFor("window.__links.length === 1");
    assert.deepEqual(await app.run("return window.__links"), [
      ["zorvaneapp://action-items?bucket=overdue"],
    ]);
    assert.deepEqual(await call("plugin:deep-link|get_current"), {
      ok: true,
      value: ["zorvaneapp://action-items?bucket=overdue"],
    });
    assert.deepEqual(await app.run<boolean[]>(windows), before);
  });

  test("the desktop opens a link with the program's scheme in the running program", async () => {
    const entry = join(
      app.home,
      ".local/share/applications/com.kelmora.zorvane-desktop.desktop",
    );
    const deadline = Date.now() + 10000;
    while (!existsSync(entry) && Date.now() < deadline)
      await new Promise((r) => setTimeout(r, 100));
    const text = readFileSync(entry, "utf8");
    assert.match(
      text,
      /^MimeType=x-scheme-handler\/tavronotes;x-scheme-handler\/zorvaneapp;$/m,
    );
    assert.ok(text.includes(`Exec="${PROGRAM}" %u`), text);
    const env = {
      HOME: app.home,
      XDG_DATA_HOME: join(app.home, ".local/share"),
      XDG_CONFIG_HOME: join(app.home, ".config"),
    };
    const handler = await runProcess(
      "gio",
      ["mime", "x-scheme-handler/tavronotes"],
      env,
    );
    assert.match(handler.output, /com\.kelmora\.zorvane-desktop\.desktop/);

    await app.run(`window.__opened = [];
      await window.__tn.listen("deep-link://new-url", (e) => window.__opened.push(e.payload));
      return null;`);
    const opened = await runProcess(
      "gio",
      ["open", "tavronotes://share/desk-top-token"],
      env,
    );
    assert.equal(opened.code, 0, opened.output);
    await app.waitFor("window.__opened.length === 1", 15000);
    assert.deepEqual(await app.run("return window.__opened"), [
      ["tavronotes://share/desk-top-token"],
    ]);
  });

  test("application information and the user's folders", async () => {
    assert.deepEqual(await call("plugin:app|name"), {
      ok: true,
      value: "TavroNotes",
    });
    assert.deepEqual(await call("plugin:app|version"), {
      ok: true,
      value: "1.0.2",
    });
    assert.deepEqual(
      await call("plugin:path|resolve_directory", { directory: "Download" }),
      {
        ok: true,
        value: join(app.home, "Downloads"),
      },
    );
    const check = await call("plugin:updater|check");
    assert.equal(check.ok, false);
    assert.match(check.error ?? "", /not configured/);
  });
});
