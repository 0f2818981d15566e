// Signing in and registering through the real program against the stand-in service.
import { after, afterEach, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { By } from "selenium-webdriver";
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

async function clickText(app: App, text: string): Promise<void> {
  const clicked = await app.run<boolean>(
    `const el = [...document.querySelectorAll("button, a, [role=radio], [role=checkbox]")]
       .find((e) => e.textContent.trim() === arguments[0] || e.getAttribute("aria-label") === arguments[0]);
     if (!el) return false;
     el.click();
     return true;`,
    text,
  );
  assert.ok(clicked, `nothing to click labelled ${text}`);
}

async function type(app: App, selector: string, text: string): Promise<void> {
  const field = await app.driver.findElement(By.css(selector));
  await field.clear();
  await field.sendKeys(text);
}

async function session(
  app: App,
): Promise<{ signedIn: boolean; userId: unknown }> {
  return app.run("return window.__tnPages.session()");
}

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
  const first = await app.driver.findElement(By.css('[aria-label="Digit 1"]'));
  await first.sendKeys(...code.split(""));
}

describe("sign-in screens", () => {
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

  test("an existing user signs in with the e-mailed code", async () => {
    app = await App.start();
    const since = await requestLoginCode(app, ` ${SEED_EMAILS.individual} `);
    const code = await service.waitForCode(SEED_EMAILS.individual, {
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
    app = await App.start();
    const since = await requestLoginCode(app, SEED_EMAILS.individual);
    const code = await service.waitForCode(SEED_EMAILS.individual, {
      purpose: "login",
      since,
    });
    const wrong = code === "0000" ? "1111" : "0000";
    await typeCode(app, wrong);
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
    app = await App.start();
    const since = await requestLoginCode(app, SEED_EMAILS.individual);
    const code = await service.waitForCode(SEED_EMAILS.individual, {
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
    app = await App.start();
    await app.waitFor("window.location.hash === '#/login'", 20000);
    await app.run("window.location.hash = '#/register'; return null;");
    await app.waitFor("!!document.querySelector('#register-name')");
    const email = `new.${Date.now()}@tavronotes.test`;
    await type(app, "#register-name", "New Person");
    await type(app, "#register-email", email);
    await clickText(app, "Choose user mode");
    await app.waitFor("!!document.querySelector('[role=radio]')");
    const radios = await app.driver.findElements(By.css("[role=radio]"));
    await radios[0].click();
    const since = Date.now();
    await clickText(app, "Sign Up");
    const code = await service.waitForCode(email, { purpose: "signup", since });
    await typeCode(app, code);
    await app.waitFor("window.location.hash === '#/'");
    await app.waitFor(
      "!!document.querySelector('[role=dialog][aria-label=\"Terms & Conditions\"]')",
    );
    await clickText(
      app,
      "I have read and agree to the Terms and Conditions and Privacy Policy",
    );
    await clickText(app, "Accept & Continue");
    await app.waitFor("!document.querySelector('[role=dialog]')");
    const record = (await service.user(email)).record;
    assert.equal(record.tandc, true);
    assert.equal(record.effective_plan, "free");
  });

  test("a 'CONTACT_US_REQUIRED' refusal of the user mode shows its dialog", async () => {
    app = await App.start();
    await app.waitFor("window.location.hash === '#/login'", 20000);
    await service.addFaultRule({
      path: "/plans/select",
      status: 403,
      errorCode: "CONTACT_US_REQUIRED",
      details: "Please contact us for this team size.",
    });
    await app.run("window.location.hash = '#/register'; return null;");
    await app.waitFor("!!document.querySelector('#register-name')");
    const email = `team.${Date.now()}@tavronotes.test`;
    await type(app, "#register-name", "Team Lead");
    await type(app, "#register-email", email);
    await clickText(app, "Choose user mode");
    await app.waitFor("!!document.querySelector('[role=radio]')");
    const radios = await app.driver.findElements(By.css("[role=radio]"));
    await radios[1].click();
    const since = Date.now();
    await clickText(app, "Sign Up");
    await typeCode(
      app,
      await service.waitForCode(email, { purpose: "signup", since }),
    );
    await app.waitFor(
      "!!document.querySelector('[role=alertdialog][aria-label=\"Contact Us\"]')",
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
