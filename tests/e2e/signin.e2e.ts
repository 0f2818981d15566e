// Signing in, registering and connecting a drive through the real program against the stand-in.
import { after, afterEach, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  chmodSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  writeFileSync,
  existsSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { By } from "selenium-webdriver";
import type { App } from "./harness";
import { PagesTestBed, clickText, session, type } from "./pagesSupport";
import { SEED_EMAILS } from "../service/state/seeds";

async function requestLoginCode(app: App, email: string): Promise<number> {
  await app.waitFor(
    "window.location.hash === '#/login' && !!document.querySelector('#login-email')",
    20000,
  );
  const since = Date.now();
  await type(app, "#login-email", email);
  await clickText(app, "Sign In");
  await app.waitFor("document.body.textContent.includes('Verify Your Email')");
  return since;
}

async function typeCode(app: App, code: string): Promise<void> {
  // The code can reach the service's mailbox before the page has drawn the code fields.
  await app.waitFor(
    "!!document.querySelector('[aria-label=\"Digit 1\"]')",
    20000,
  );
  const first = await app.driver.findElement(By.css('[aria-label="Digit 1"]'));
  await first.sendKeys(...code.split(""));
}

async function registerWithMode(
  app: App,
  bed: PagesTestBed,
  email: string,
  modeIndex: number,
): Promise<void> {
  await app.waitFor("window.location.hash === '#/login'", 20000);
  await app.run("window.location.hash = '#/register'; return null;");
  await app.waitFor("!!document.querySelector('#register-name')");
  await type(app, "#register-name", "New Person");
  await type(app, "#register-email", email);
  await clickText(app, "Choose user mode");
  await app.waitFor("!!document.querySelector('[role=radio]')");
  await (
    await app.driver.findElements(By.css("[role=radio]"))
  )[modeIndex].click();
  const since = Date.now();
  await clickText(app, "Sign Up");
  await typeCode(
    app,
    await bed.service.waitForCode(email, { purpose: "signup", since }),
  );
}

describe("sign-in screens", () => {
  const bed = new PagesTestBed();
  let app: App;

  before(() => bed.useStandIn());
  after(() => bed.close());
  afterEach(() => bed.finish(app));

  test("an existing user signs in with the e-mailed code; resend waits 60 s", async () => {
    app = await bed.startApp();
    const since = await requestLoginCode(app, ` ${SEED_EMAILS.individual} `);
    const code = await bed.service.waitForCode(SEED_EMAILS.individual, {
      purpose: "login",
      since,
    });
    assert.match(
      await app.run<string>("return document.body.textContent"),
      /Resend code in (1:00|0:5\d)/,
    );
    assert.equal(
      await app.run<boolean>(
        "return [...document.querySelectorAll('button')].some((b) => b.textContent === 'Resend OTP')",
      ),
      false,
    );
    await typeCode(app, code);
    await app.waitFor("window.location.hash === '#/'");
    assert.equal((await session(app)).signedIn, true);
  });

  test("a wrong code shows the mapped error and empties the boxes", async () => {
    app = await bed.startApp();
    const since = await requestLoginCode(app, SEED_EMAILS.individual);
    const code = await bed.service.waitForCode(SEED_EMAILS.individual, {
      purpose: "login",
      since,
    });
    await typeCode(app, code === "0000" ? "1111" : "0000");
    await app.waitFor("!!document.querySelector('[role=alert]')");
    assert.equal(
      await app.run<string>(
        "return document.querySelector('[role=alert]').textContent",
      ),
      "The verification code you entered is incorrect or has expired.",
    );
    assert.deepEqual(
      await app.run<string[]>(
        "return [...document.querySelectorAll('[aria-label^=Digit]')].map((b) => b.value)",
      ),
      ["", "", "", ""],
    );
    assert.equal((await session(app)).signedIn, false);
  });

  test("pasting the code fills the boxes and verifies at once", async () => {
    app = await bed.startApp();
    const since = await requestLoginCode(app, SEED_EMAILS.individual);
    const code = await bed.service.waitForCode(SEED_EMAILS.individual, {
      purpose: "login",
      since,
    });
    await app.run(
      `const data = new DataTransfer();
       data.setData("text/plain", "code: " + arguments[0]);
       document.querySelector('[aria-label="Digit 1"]').dispatchEvent(
         new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
       return null;`,
      code,
    );
    await app.waitFor("window.location.hash === '#/'");
    assert.equal((await session(app)).signedIn, true);
  });

  test("a new user registers, accepts the terms and gets the chosen user mode", async () => {
    app = await bed.startApp();
    const email = `new.${Date.now()}@tavronotes.test`;
    // Enterprise, so that the account's mode shows the choice made while registering was applied.
    await registerWithMode(app, bed, email, 1);
    await app.waitFor("window.location.hash === '#/'");
    await app.waitFor(
      `!!document.querySelector('[role=dialog][aria-label="Terms & Conditions"]')`,
    );
    await clickText(
      app,
      "I have read and agree to the Terms and Conditions and Privacy Policy",
    );
    await clickText(app, "Accept & Continue");
    await app.waitFor("!document.querySelector('[role=dialog]')");
    let record = (await bed.service.user(email)).record;
    for (
      const stop = Date.now() + 10000;
      record.effective_plan !== "enterprise" && Date.now() < stop;
    ) {
      await new Promise((r) => setTimeout(r, 200));
      record = (await bed.service.user(email)).record;
    }
    assert.equal(record.tandc, true);
    assert.equal(record.effective_plan, "enterprise");
    assert.equal(
      await app.run<number>(
        "return document.querySelectorAll('[role=alertdialog]').length",
      ),
      0,
    );
  });

  test("a 'CONTACT_US_REQUIRED' refusal of the user mode shows its dialog", async () => {
    app = await bed.startApp();
    await bed.service.addFaultRule({
      path: "/plans/select",
      status: 403,
      errorCode: "CONTACT_US_REQUIRED",
      details: "Please contact us for this team size.",
    });
    await registerWithMode(app, bed, `team.${Date.now()}@tavronotes.test`, 1);
    await app.waitFor(
      `!!document.querySelector('[role=alertdialog][aria-label="Contact Us"]')`,
      15000,
    );
    assert.match(
      await app.run<string>(
        "return document.querySelector('[role=alertdialog]').textContent",
      ),
      /Please contact us for this team size\./,
    );
  });
});

describe("drive connection", () => {
  const bed = new PagesTestBed();
  let app: App;
  let folder: string;
  let opened: string;

  before(async () => {
    await bed.useStandIn();
    // Stands in for the system browser: records each address and loads it.
    folder = mkdtempSync(join(tmpdir(), "tn-e2e-opener-"));
    opened = join(folder, "opened.txt");
    const browser = join(folder, "browser.sh");
    writeFileSync(
      browser,
      `#!/bin/sh\nprintf '%s\\n' "$1" >> "${opened}"\ncurl -s -o /dev/null "$1"\n`,
    );
    chmodSync(browser, 0o755);
    process.env.TN_E2E_BROWSER = browser;
  });
  after(async () => {
    await bed.close();
    rmSync(folder, { recursive: true, force: true });
  });
  afterEach(() => bed.finish(app));

  test("connecting Google Drive opens the consent page in the browser and the status turns connected", async () => {
    app = await bed.startApp({
      TN_OPENER_COMMAND: process.env.TN_E2E_BROWSER ?? "",
    });
    await app.waitFor("window.location.hash === '#/login'", 20000);
    await bed.storeSessionAndReload(app);
    assert.equal(
      await app.run<boolean>(
        "return window.__tnPages.driveConnected('google')",
      ),
      false,
    );
    await app.run(
      "await window.__tnPages.connectDrive('google'); return null;",
    );
    const deadline = Date.now() + 10000;
    while (!existsSync(opened) && Date.now() < deadline)
      await new Promise((r) => setTimeout(r, 100));
    assert.match(readFileSync(opened, "utf8"), /\/[^\s]*google[^\s]*\?state=/);
    let connected = false;
    for (const stop = Date.now() + 10000; !connected && Date.now() < stop;) {
      connected = await app.run<boolean>(
        "return window.__tnPages.driveConnected('google')",
      );
      if (!connected) await new Promise((r) => setTimeout(r, 200));
    }
    assert.equal(connected, true);
    assert.equal(
      (await bed.service.user(SEED_EMAILS.individual)).drives.google,
      true,
    );
  });
});
