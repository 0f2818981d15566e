// The page frame and the session in the real program, against the stand-in service.
import { after, afterEach, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import type { App } from "./harness";
import { PagesTestBed, session } from "./pagesSupport";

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
