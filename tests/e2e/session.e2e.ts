// The page frame and the session in the real program, against the stand-in service.
import { after, afterEach, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { runProcess, type App } from "./harness";
import { PagesTestBed, session } from "./pagesSupport";

/** Locks or unlocks the keyring's default collection (the test keyring needs no password). */
async function keyring(method: "Lock" | "Unlock"): Promise<void> {
  const { code, output } = await runProcess("gdbus", [
    "call",
    "--session",
    "--dest",
    "org.freedesktop.secrets",
    "--object-path",
    "/org/freedesktop/secrets",
    "--method",
    `org.freedesktop.Secret.Service.${method}`,
    "['/org/freedesktop/secrets/aliases/default']",
  ]);
  assert.equal(code, 0, output);
}

const settingsKey = (app: App, key: string) =>
  app.run<[unknown, boolean]>(
    `await window.__tn.invoke("plugin:store|load", { path: "zorvane-desktop.json" });
     return window.__tn.invoke("plugin:store|get", { path: "zorvane-desktop.json", key: arguments[0] });`,
    key,
  );

describe("page frame and session", () => {
  const bed = new PagesTestBed();
  let app: App;

  before(() => bed.useStandIn());
  after(() => bed.close());
  afterEach(() => bed.finish(app));

  test("without a stored session the main window lands on /login, replacing the entry", async () => {
    app = await bed.startApp();
    await app.waitFor("window.location.hash === '#/login'", 20000);
    assert.equal(await app.run<number>("return window.history.length"), 1);
    assert.deepEqual(await session(app), {
      signedIn: false,
      userId: null,
      hydrated: true,
    });
  });

  test("a stored token and cached user open the home route after hydration", async () => {
    app = await bed.startApp();
    await app.waitFor("window.location.hash === '#/login'", 20000);
    await bed.storeSessionAndReload(app);
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await app.run<string>("return window.location.hash"), "#/");
    assert.deepEqual(await session(app), {
      signedIn: true,
      userId: 1,
      hydrated: true,
    });
  });

  test("a 401 from any call signs out and lands on /login", async () => {
    app = await bed.startApp();
    await app.waitFor("window.location.hash === '#/login'", 20000);
    await bed.storeSessionAndReload(app);
    await app.waitFor("window.location.hash === '#/'");
    await bed.service.setFaults({ unauthorized: true });
    assert.equal(
      await app.run<number>(
        "return window.__tnPages.apiGet('/table/user_data')",
      ),
      401,
    );
    await app.waitFor("window.location.hash === '#/login'");
    assert.equal((await session(app)).signedIn, false);
    assert.equal(
      await app.run<string | null>(
        `return window.__tn.invoke("plugin:credential-store|get", {})`,
      ),
      null,
    );
  });

  test("a sign-out the keyring refuses is told, and no later start signs in with that token", async () => {
    app = await bed.startApp();
    await app.waitFor("window.location.hash === '#/login'", 20000);
    await bed.storeSessionAndReload(app);
    await app.waitFor("window.location.hash === '#/'");

    await keyring("Lock");
    try {
      await bed.service.setFaults({ unauthorized: true });
      await app.run("return window.__tnPages.apiGet('/table/user_data')");
      await app.waitFor("window.location.hash === '#/login'");
      await app.waitFor(
        "[...document.querySelectorAll('[role=alertdialog]')].some((d) => d.textContent.includes('Sign-Out Incomplete'))",
      );
      assert.deepEqual(await settingsKey(app, "signedOut"), [true, true]);
      // From here on only the program itself may delete the token.
      await bed.service.setFaults({ unauthorized: false });

      // Started again while the keyring still refuses: signed out all the same.
      app = await bed.restartApp(app);
      await app.waitFor(
        "window.__tnPages && window.__tnPages.session().hydrated",
        20000,
      );
      assert.equal((await session(app)).signedIn, false);
      await app.waitFor("window.location.hash === '#/login'");
    } finally {
      await keyring("Unlock");
    }
    // The token is still there, so the mark stays until a start deletes it.
    assert.match(
      String(
        await app.run(
          `return window.__tn.invoke("plugin:credential-store|get", {})`,
        ),
      ),
      /\S/,
    );
    app = await bed.restartApp(app);
    await app.waitFor(
      "window.__tnPages && window.__tnPages.session().hydrated",
      20000,
    );
    assert.equal((await session(app)).signedIn, false);
    assert.equal(
      await app.run(
        `return window.__tn.invoke("plugin:credential-store|get", {})`,
      ),
      null,
    );
    assert.deepEqual(await settingsKey(app, "signedOut"), [null, false]);
  });

  test("the storage-full alert shows once in the main window and never in the floater", async () => {
    app = await bed.startApp();
    await app.waitFor("window.location.hash === '#/login'", 20000);
    await bed.service.setFaults({ storageFull: true });
    for (let i = 0; i < 2; i++) {
      assert.equal(
        await app.run<number>(
          "return window.__tnPages.apiGet('/table/user_data')",
        ),
        402,
      );
    }
    await app.waitFor(
      "document.querySelectorAll('[role=alertdialog]').length === 1",
    );
    assert.match(
      await app.run<string>(
        "return document.querySelector('[role=alertdialog]').textContent",
      ),
      /TavroDrive Storage Full/,
    );
    assert.equal(
      await app.run<number>("return window.__tnPages.alertQueueLength()"),
      1,
    );

    await app.switchToWindow("floater");
    await app.waitFor("!!window.__tnPages", 20000);
    assert.equal(
      await app.run<number>(
        "return window.__tnPages.apiGet('/table/user_data')",
      ),
      402,
    );
    assert.equal(
      await app.run<number>("return window.__tnPages.alertQueueLength()"),
      1,
    );
    assert.equal(
      await app.run<number>(
        "return document.querySelectorAll('[role=alertdialog]').length",
      ),
      0,
    );
  });

  test("a failure while drawing shows the error page, and Try again draws the page again", async () => {
    app = await bed.startApp();
    await app.waitFor(
      "window.location.hash === '#/login' && !!document.querySelector('form')",
      20000,
    );
    await app.run("window.__tnPages.armRenderFault(true); return null;");
    await app.waitFor(
      "document.body.textContent.includes('Something went wrong')",
    );
    const page = await app.run<string>("return document.body.textContent");
    assert.match(page, /Injected drawing failure/);
    assert.match(page, /Try again/);
    await app.run(`window.__tnPages.armRenderFault(false);
      [...document.querySelectorAll('button')].find((b) => b.textContent === 'Try again').click();
      return null;`);
    await app.waitFor(
      "!document.body.textContent.includes('Something went wrong') && !!document.querySelector('form')",
    );
  });
});
