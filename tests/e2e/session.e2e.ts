// The page frame and the session in the real program, against the stand-in service the pages were
// built for (TN_API_BASE_URL, by default http://127.0.0.1:47831 as scripts/build.sh sets it).
import { after, afterEach, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { App } from "./harness";
import { StandInClient, StandInProcess } from "../service/client";
import { SEED_EMAILS } from "../service/state/seeds";

const SERVICE_ORIGIN = new URL(
  process.env.TN_API_BASE_URL ?? "http://127.0.0.1:47831",
).origin;

let service: StandInClient;
let ownService: StandInProcess | null = null;

async function useStandIn(): Promise<void> {
  service = new StandInClient(SERVICE_ORIGIN);
  if (await service.isUp()) return;
  ownService = await StandInProcess.start({
    port: Number(new URL(SERVICE_ORIGIN).port),
  });
  service = ownService;
}

async function hash(app: App): Promise<string> {
  return app.run<string>("return window.location.hash");
}

/** Stores a session as a sign-in would, then loads the page afresh so that it hydrates from it. */
async function storeSessionAndReload(app: App): Promise<void> {
  const { token, user } = await service.mintToken(SEED_EMAILS.individual);
  await app.run(
    `await window.__tn.invoke("plugin:credential-store|set", { value: arguments[0] });
     await window.__tn.invoke("plugin:store|load", { path: "zorvane-desktop.json" });
     await window.__tn.invoke("plugin:store|set", { path: "zorvane-desktop.json", key: "user", value: arguments[1] });
     await window.__tn.invoke("plugin:store|save", { path: "zorvane-desktop.json" });
     window.__tnBeforeReload = true;
     window.location.hash = "#/";
     setTimeout(() => window.location.reload(), 0);
     return null;`,
    token,
    user,
  );
  await app.waitFor(
    "!window.__tnBeforeReload && window.__tnPages && window.__tnPages.session().hydrated",
    20000,
  );
}

async function switchToWindow(app: App, label: string): Promise<void> {
  for (const handle of await app.driver.getAllWindowHandles()) {
    await app.driver.switchTo().window(handle);
    const current = await app.driver.executeScript<string | null>(
      "return window.__TN_IPC__ ? window.__TN_IPC__.label : null;",
    );
    if (current === label) return;
  }
  throw new Error(`no window labelled ${label}`);
}

describe("page frame and session", () => {
  let app: App;

  before(async () => {
    await useStandIn();
  });
  after(async () => {
    await ownService?.stop();
  });
  afterEach(async () => {
    await app?.stop();
    await service.reset();
  });

  test("without a stored session the main window lands on /login, replacing the entry", async () => {
    app = await App.start();
    await app.waitFor("window.location.hash === '#/login'", 20000);
    assert.equal(await app.run<number>("return window.history.length"), 1);
    assert.deepEqual(await app.run("return window.__tnPages.session()"), {
      signedIn: false,
      userId: null,
      hydrated: true,
    });
  });

  test("a stored token and cached user open the home route after hydration", async () => {
    app = await App.start();
    await app.waitFor("window.location.hash === '#/login'", 20000);
    await storeSessionAndReload(app);
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await hash(app), "#/");
    assert.deepEqual(await app.run("return window.__tnPages.session()"), {
      signedIn: true,
      userId: 1,
      hydrated: true,
    });
  });

  test("a 401 from any call signs out and lands on /login", async () => {
    app = await App.start();
    await app.waitFor("window.location.hash === '#/login'", 20000);
    await storeSessionAndReload(app);
    await app.waitFor("window.location.hash === '#/'");
    await service.setFaults({ unauthorized: true });
    assert.equal(
      await app.run<number>(
        "return window.__tnPages.apiGet('/table/user_data')",
      ),
      401,
    );
    await app.waitFor("window.location.hash === '#/login'");
    assert.equal(
      (
        await app.run<{ signedIn: boolean }>(
          "return window.__tnPages.session()",
        )
      ).signedIn,
      false,
    );
    const stored = await app.run<string | null>(
      `return window.__tn.invoke("plugin:credential-store|get", {})`,
    );
    assert.equal(stored, null);
  });

  test("the storage-full alert shows once in the main window and never in the floater", async () => {
    app = await App.start();
    await app.waitFor("window.location.hash === '#/login'", 20000);
    await service.setFaults({ storageFull: true });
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

    await switchToWindow(app, "floater");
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
    app = await App.start();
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
