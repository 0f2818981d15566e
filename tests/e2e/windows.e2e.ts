// Windows, web views, the close request, terminate requests, full pace of the hidden main page,
// notifications and the tray, driven through the real program.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { App, waitUntil } from "./harness";
import { programPid, running } from "./programWindows";

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

// The main page's own close handler (the quit flow) is taken away first: these tests drive the
// shell's close requests with a listener of their own.
const listenCloseRequests = `
  await window.__tnPages.releaseCloseHandler();
  window.__closeRequests = [];
  await window.__tn.listen("window://close-requested", (e) => window.__closeRequests.push(e.payload));
  return null;`;

describe("windows", () => {
  let app: App;
  before(async () => {
    app = await App.start();
    // The hidden floater loads its page after the main page; its widget sets the window's size.
    await app.switchToWindow("floater");
    await app.waitFor(
      "!!document.querySelector('[data-testid=floater-widget]')",
      15000,
    );
    await app.switchToWindow("main");
  });
  after(async () => {
    await app?.stop();
  });

  test("both windows report their configured flags", async () => {
    const state = await app.run<Record<string, unknown>>(`
      const q = (label, op) => window.__tn.invoke("plugin:window|" + op, { label });
      const out = {};
      for (const label of ["main", "floater"]) {
        out[label] = {
          visible: await q(label, "is_visible"),
          decorated: await q(label, "is_decorated"),
          resizable: await q(label, "is_resizable"),
          onTop: await q(label, "is_always_on_top"),
          minimized: await q(label, "is_minimized"),
          maximized: await q(label, "is_maximized"),
          closable: await q(label, "is_closable"),
          scale: await q(label, "scale_factor"),
          title: await q(label, "title"),
          size: await q(label, "inner_size"),
        };
      }
      out.all = await window.__tn.invoke("plugin:window|get_all_windows", {});
      out.webviews = await window.__tn.invoke("plugin:webview|get_all_webviews", {});
      return out;`);
    const common = {
      minimized: false,
      maximized: false,
      closable: true,
      scale: 1,
      title: "TavroNotes",
    };
    assert.deepEqual(state, {
      main: {
        visible: true,
        decorated: true,
        resizable: true,
        onTop: false,
        size: { width: 1000, height: 700 },
        ...common,
      },
      floater: {
        visible: false,
        decorated: false,
        resizable: false,
        onTop: true,
        // Created at 220×72; its page sizes it for the idle status at once.
        size: { width: 190, height: 48 },
        ...common,
      },
      all: ["main", "floater"],
      webviews: [
        { label: "main", windowLabel: "main" },
        { label: "floater", windowLabel: "floater" },
      ],
    });
  });

  test("monitors, positions and sizes come in physical pixels", async () => {
    const geometry = await app.run<Record<string, any>>(`
      const q = (op, args = {}) => window.__tn.invoke("plugin:window|" + op, { label: "main", ...args });
      return {
        monitors: await q("available_monitors"),
        primary: await q("primary_monitor"),
        current: await q("current_monitor"),
        inner: await q("inner_size"),
        webview: await window.__tn.invoke("plugin:webview|webview_size", { label: "main" }),
        outer: await q("outer_position"),
      };`);
    assert.equal(geometry.monitors.length, 1);
    assert.deepEqual(geometry.monitors[0].size, { width: 1920, height: 1080 });
    assert.deepEqual(geometry.monitors[0].position, { x: 0, y: 0 });
    assert.equal(geometry.monitors[0].scaleFactor, 1);
    assert.deepEqual(geometry.primary.size, geometry.monitors[0].size);
    assert.deepEqual(geometry.current.size, geometry.monitors[0].size);
    assert.deepEqual(geometry.inner, { width: 1000, height: 700 });
    assert.deepEqual(geometry.webview, { width: 1000, height: 700 });
    assert.equal(typeof geometry.outer.x, "number");
  });

  test("the page shows, resizes and hides the floater", async () => {
    const steps = await app.run<unknown[]>(`
      const q = (op, args = {}) => window.__tn.invoke("plugin:window|" + op, { label: "floater", ...args });
      const out = [];
      await q("show");
      out.push(await q("is_visible"));
      for (const [width, height] of [[240, 80], [190, 48]]) {
        await q("set_size", { size: { type: "Logical", width, height } });
        const deadline = Date.now() + 3000;
        let size;
        do {
          await new Promise((r) => setTimeout(r, 50));
          size = await q("inner_size");
        } while ((size.width !== width || size.height !== height) && Date.now() < deadline);
        out.push(size);
      }
      await q("set_position", { position: { type: "Physical", x: 100, y: 120 } });
      await new Promise((r) => setTimeout(r, 200));
      out.push(await q("outer_position"));
      await q("hide");
      out.push(await q("is_visible"));
      return out;`);
    assert.deepEqual(steps, [
      true,
      { width: 240, height: 80 },
      { width: 190, height: 48 },
      { x: 100, y: 120 },
      false,
    ]);
  });

  test("bad arguments and unknown windows answer clear errors", async () => {
    const errors = await app.run<string[]>(`
      const out = [];
      const tryIt = async (name, args) => {
        try { await window.__tn.invoke(name, args); out.push("resolved"); } catch (e) { out.push(String(e)); }
      };
      await tryIt("plugin:window|show", { label: "nowhere" });
      await tryIt("plugin:window|set_size", { label: "floater", size: { type: "Inches", width: 1, height: 1 } });
      await tryIt("plugin:window|set_size", { label: "floater", size: { width: 0, height: 10 } });
      await tryIt("plugin:window|set_position", { label: "floater", position: { x: "left", y: 0 } });
      await tryIt("plugin:webview|create_webview_window", {});
      return out;`);
    assert.equal(errors[0], "window not found: nowhere");
    assert.match(errors[1], /"Logical" or "Physical"/);
    assert.match(errors[2], /at least 1x1/);
    assert.match(errors[3], /missing number "x"/);
    assert.match(errors[4], /not supported|not allowed|not granted|denied/i);
  });

  test("the page hears its own window's resize and visibility", async () => {
    const events = await app.run<Array<[string, unknown]>>(`
      const got = [];
      const names = ["window://resized", "window://hidden", "window://shown"];
      const offs = [];
      for (const name of names) offs.push(await window.__tn.listen(name, (e) => got.push([e.event, e.payload])));
      const q = (op, args = {}) => window.__tn.invoke("plugin:window|" + op, { label: "main", ...args });
      await q("set_size", { size: { type: "Logical", width: 900, height: 650 } });
      const deadline = Date.now() + 5000;
      while (!got.some(([n]) => n === "window://resized") && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
      await q("hide");
      await q("show");
      while (got.filter(([n]) => n !== "window://resized").length < 2 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
      // Stop listening before the size goes back, so that resize is not among the events.
      offs.forEach((off) => off());
      await q("set_size", { size: { type: "Logical", width: 1000, height: 700 } });
      return got;`);
    const resized = events
      .filter(([name]) => name === "window://resized")
      .map(([, payload]) => payload);
    assert.deepEqual(resized.at(-1), { width: 900, height: 650 });
    assert.deepEqual(
      events
        .filter(([name]) => name !== "window://resized")
        .map(([name]) => name),
      ["window://hidden", "window://shown"],
    );
  });

  test("the hidden main page keeps its timer pace; the hidden floater is throttled", async () => {
    // The floater keeps WebKit's defaults: it shows that this measurement detects throttling.
    const measure = `
      window.__pace = { ticks: 0, start: Date.now() };
      setInterval(() => { window.__pace.ticks++; }, 50);
      return null;`;
    const read = `return { ticks: window.__pace.ticks, elapsed: Date.now() - window.__pace.start };`;
    await app.switchToWindow("floater");
    await app.run(measure);
    await app.switchToWindow("main");
    await app.run(
      `await window.__tn.invoke("plugin:window|hide", { label: "main" }); return null;`,
    );
    await app.run(measure);
    await sleep(3000);
    const main = await app.run<{ ticks: number; elapsed: number }>(read);
    await app.run(
      `await window.__tn.invoke("plugin:window|show", { label: "main" }); return null;`,
    );
    await app.switchToWindow("floater");
    const floater = await app.run<{ ticks: number; elapsed: number }>(read);
    await app.switchToWindow("main");
    const pace = (m: { ticks: number; elapsed: number }) =>
      m.ticks / (m.elapsed / 50);
    assert.ok(
      pace(main) >= 0.8,
      `hidden main page ran ${main.ticks} ticks in ${main.elapsed} ms`,
    );
    assert.ok(
      pace(floater) < 0.5,
      `hidden floater ran ${floater.ticks} ticks in ${floater.elapsed} ms`,
    );
  });
});

describe("the close request", () => {
  let app: App;
  before(async () => {
    app = await App.start();
  });
  after(async () => {
    await app?.stop();
  });

  test("a listening page refuses the close; the widget without a listener hides; destroy removes it", async () => {
    await app.run(listenCloseRequests);
    await app.run(
      `await window.__tn.invoke("plugin:window|close", { label: "main" }); return null;`,
    );
    await app.waitFor("window.__closeRequests.length === 1", 5000);
    assert.deepEqual(await app.run("return window.__closeRequests"), [
      { reason: "page" },
    ]);
    assert.equal(
      await app.run(
        `return window.__tn.invoke("plugin:window|is_visible", { label: "main" })`,
      ),
      true,
    );

    await app.run(
      `await window.__tn.invoke("plugin:window|show", { label: "floater" });
       await window.__tn.invoke("plugin:window|close", { label: "floater" }); return null;`,
    );
    await app.waitFor(
      `window.__tn.invoke("plugin:window|is_visible", { label: "floater" }).then((v) => (window.__floaterShown = v)) && window.__floaterShown === false`,
      5000,
    );
    assert.deepEqual(
      await app.run(
        `return window.__tn.invoke("plugin:window|get_all_windows", {})`,
      ),
      ["main", "floater"],
    );

    await app.run(
      `await window.__tn.invoke("plugin:window|destroy", { label: "floater" }); return null;`,
    );
    const labels = await app.run<string[]>(`
      const deadline = Date.now() + 5000;
      let labels;
      do {
        labels = await window.__tn.invoke("plugin:window|get_all_windows", {});
        await new Promise((r) => setTimeout(r, 50));
      } while (labels.includes("floater") && Date.now() < deadline);
      return labels;`);
    assert.deepEqual(labels, ["main"]);
  });

  test("after the page stops listening, closing main ends the program", async () => {
    const pid = programPid(app);
    await app.run(`
      const off = await window.__tn.listen("window://close-requested", () => undefined);
      off();
      return null;`);
    // The main page's own listener from the test above still refuses; remove every listener.
    await app.run(
      `await window.__tn.invoke("plugin:event|unlisten", { event: "window://close-requested" }); return null;`,
    );
    await app
      .run(
        `window.__tn.invoke("plugin:window|close", { label: "main" }); return null;`,
      )
      .catch(() => undefined);
    await waitUntil(() => !running(pid), 10000, "the program to end");
  });
});

describe("terminate requests", () => {
  test("SIGTERM reaches the main page as a close request; the page ends the program", async () => {
    const app = await App.start();
    try {
      const pid = programPid(app);
      await app.run(listenCloseRequests);
      process.kill(pid, "SIGTERM");
      await app.waitFor("window.__closeRequests.length === 1", 5000);
      assert.deepEqual(await app.run("return window.__closeRequests"), [
        { reason: "terminate" },
      ]);
      await sleep(1000);
      assert.ok(running(pid), "the program ended before its page decided");
      await app
        .run(
          `window.__tn.invoke("plugin:window|destroy", { label: "main" }); return null;`,
        )
        .catch(() => undefined);
      await waitUntil(() => !running(pid), 10000, "the program to end");
    } finally {
      await app.stop();
    }
  });

  test("SIGTERM ends the program at once when the main page does not listen", async () => {
    const app = await App.start();
    try {
      const pid = programPid(app);
      // The main page's quit flow listens once its start-up has run; take it away first, so the
      // page does not listen whether or not its start-up is done.
      await app.waitFor("window.__tnPages", 20000);
      await app.run(
        "await window.__tnPages.releaseCloseHandler(); return null;",
      );
      process.kill(pid, "SIGTERM");
      // Ending at once means well before the default bound (35 s) the shell would otherwise wait.
      await waitUntil(() => !running(pid), 20000, "the program to end");
    } finally {
      await app.stop();
    }
  });

  test("a page that never ends the program is given a bounded wait", async () => {
    const app = await App.start({ env: { TN_TERMINATE_WAIT_MS: "1500" } });
    try {
      const pid = programPid(app);
      await app.run(listenCloseRequests);
      const sent = Date.now();
      process.kill(pid, "SIGTERM");
      await app.waitFor("window.__closeRequests.length === 1", 5000);
      await waitUntil(
        () => !running(pid),
        10000,
        "the program to end after the bound",
      );
      assert.ok(
        Date.now() - sent >= 1400,
        "the program ended before the bound",
      );
    } finally {
      await app.stop();
    }
  });
});

describe("notifications and the tray", () => {
  let app: App;
  before(async () => {
    app = await App.start();
  });
  after(async () => {
    await app?.stop();
  });

  test(
    "a notification reaches the desktop's notification daemon once permission is granted",
    {
      skip:
        !process.env.TN_NOTIFICATIONS_DAEMON &&
        "no notification daemon (run inside tests/env/test-env.sh)",
    },
    async () => {
      const monitor = spawn("dbus-monitor", [
        "--session",
        "interface='org.freedesktop.Notifications',member='Notify'",
      ]);
      let seen = "";
      monitor.stdout.on("data", (d: Buffer) => (seen += d.toString()));
      try {
        await sleep(300);
        const answers = await app.run<{
          before: unknown[];
          out: unknown[];
          bad: string;
        }>(`
          const n = (op, args = {}) => window.__tn.invoke("plugin:notification|" + op, args);
          // The main page asks at its start; its answer is what the reads below see.
          while ((await n("permission_state")) === "default") await new Promise((r) => setTimeout(r, 50));
          const before = [await n("permission_state"), await n("is_permission_granted")];
          const out = [await n("request_permission"), await n("is_permission_granted"), await n("permission_state")];
          out.push(await n("notify", { options: { title: "Recording saved", body: "Weekly sync (12:04)" } }));
          let bad;
          try { await n("notify", { options: { body: "no title" } }); bad = "resolved"; } catch (e) { bad = String(e); }
          return { before, out, bad };`);
        assert.deepEqual(answers.before, ["granted", true]);
        assert.deepEqual(answers.out, ["granted", true, "granted", null]);
        assert.match(answers.bad, /non-empty "title"/);
        await waitUntil(
          () => seen.includes("Weekly sync (12:04)"),
          5000,
          "the Notify call on the bus",
        );
        assert.match(seen, /string "Recording saved"/);
        assert.match(seen, /string "TavroNotes"/);
        assert.doesNotMatch(seen, /no title/);
      } finally {
        monitor.kill("SIGTERM");
      }
    },
  );

  test("images, menus and a tray icon work without a tray host", async () => {
    const result = await app.run<Record<string, unknown>>(`
      const call = (name, args) => window.__tn.invoke(name, args);
      const rgba = Array.from({ length: 2 * 2 * 4 }, (_, i) => (i % 4 === 3 ? 255 : i * 10));
      const image = await call("plugin:image|new", { rgba, width: 2, height: 2 });
      const size = await call("plugin:image|size", { rid: image });
      const back = Array.from(await call("plugin:image|rgba", { rid: image }));
      const menu = await call("plugin:menu|new", { items: [
        { id: "show", text: "Show" }, { id: "toggle-floater", text: "Show/hide floating widget" }, { id: "quit", text: "Quit" },
      ] });
      await call("plugin:menu|set_enabled", { rid: menu, id: "quit", enabled: false });
      const items = await call("plugin:menu|items", { rid: menu });
      const tray = await call("plugin:tray|new", { options: { id: "main", icon: image, menu, tooltip: "TavroNotes" } });
      const found = await call("plugin:tray|get_by_id", { id: "main" });
      let duplicate;
      try { await call("plugin:tray|new", { options: { id: "main" } }); duplicate = "resolved"; } catch (e) { duplicate = String(e); }
      const removed = await call("plugin:tray|remove_by_id", { id: "main" });
      const closed = await call("plugin:resources|close", { rid: image });
      let closedAgain;
      try { await call("plugin:resources|close", { rid: image }); closedAgain = "resolved"; } catch (e) { closedAgain = String(e); }
      let sizeAfterClose;
      try { await call("plugin:image|size", { rid: image }); sizeAfterClose = "resolved"; } catch (e) { sizeAfterClose = "refused"; }
      return { size, same: JSON.stringify(back) === JSON.stringify(rgba), items, tray, found, duplicate, removed,
               closed, closedAgain, sizeAfterClose };`);
    assert.deepEqual(result.size, { width: 2, height: 2 });
    assert.equal(result.same, true);
    assert.deepEqual(
      (result.items as Array<{ id: string; enabled: boolean }>).map((i) => [
        i.id,
        i.enabled,
      ]),
      [
        ["show", true],
        ["toggle-floater", true],
        ["quit", false],
      ],
    );
    const tray = result.tray as { rid: number; id: string };
    assert.equal(tray.id, "main");
    assert.equal(result.found, tray.rid);
    assert.match(result.duplicate as string, /exists already/);
    assert.equal(result.removed, true);
    assert.equal(result.closed, null);
    assert.match(result.closedAgain as string, /no resource with id/);
    assert.equal(result.sizeAfterClose, "refused");
  });
});
