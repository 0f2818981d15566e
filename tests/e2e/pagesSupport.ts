// Shared steps of the page tests: the stand-in service the pages were built for (TN_API_BASE_URL,
// by default http://127.0.0.1:47831 as scripts/build.sh sets it), program start and stop, sign-in.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { By, until } from "selenium-webdriver";
import { App } from "./harness";
import { StandInClient, StandInProcess } from "../service/client";
import { SEED_EMAILS } from "../service/state/seeds";

const SERVICE_ORIGIN = new URL(
  process.env.TN_API_BASE_URL ?? "http://127.0.0.1:47831",
).origin;

export class PagesTestBed {
  service!: StandInClient;
  private ownService: StandInProcess | null = null;
  private home: string | null = null;

  /** Uses the stand-in the test environment started, or starts one on the pages' port. */
  async useStandIn(): Promise<void> {
    this.service = new StandInClient(SERVICE_ORIGIN);
    if (await this.service.isUp()) return;
    this.ownService = await StandInProcess.start({
      port: Number(new URL(SERVICE_ORIGIN).port),
    });
    this.service = this.ownService;
  }

  async close(): Promise<void> {
    await this.ownService?.stop();
  }

  /** Starts the program in a home folder of its own. */
  async startApp(env: Record<string, string> = {}): Promise<App> {
    this.home = mkdtempSync(join(tmpdir(), "tn-e2e-pages-"));
    // Mesa's shader cache is written by the web process even while the program shuts down.
    return App.start({
      home: this.home,
      env: {
        MESA_SHADER_CACHE_DISABLE: "true",
        MESA_GLSL_CACHE_DISABLE: "true",
        ...env,
      },
    });
  }

  /** Stops the program and starts it again in the same home folder (same settings file). */
  async restartApp(app: App, env: Record<string, string> = {}): Promise<App> {
    await app.stop();
    return App.start({
      home: this.home ?? undefined,
      env: {
        MESA_SHADER_CACHE_DISABLE: "true",
        MESA_GLSL_CACHE_DISABLE: "true",
        ...env,
      },
    });
  }

  /** Puts the service back to its start and stops the program. */
  async finish(app: App | undefined): Promise<void> {
    await this.service.reset();
    await app?.stop();
    try {
      if (this.home)
        rmSync(this.home, {
          recursive: true,
          force: true,
          maxRetries: 10,
          retryDelay: 200,
        });
    } catch (error) {
      console.warn(`[e2e] could not remove ${this.home}:`, error);
    }
    this.home = null;
  }

  /** Stores a session as a sign-in would, then loads the page afresh so that it hydrates from it. */
  async storeSessionAndReload(
    app: App,
    email: string = SEED_EMAILS.individual,
  ): Promise<void> {
    const { token, user } = await this.service.mintToken(email);
    await app.run(
      `await window.__tn.invoke("plugin:credential-store|set", { value: arguments[0] });
       await window.__tn.invoke("plugin:store|load", { path: "zorvane-desktop.json" });
       await window.__tn.invoke("plugin:store|set", { path: "zorvane-desktop.json", key: "user", value: arguments[1] });
       await window.__tn.invoke("plugin:store|save", { path: "zorvane-desktop.json" });
       window.__tnBeforeReload = true;
       // Replaced quietly, so the signed-out page does not move to /login before the reload.
       window.history.replaceState(null, "", "#/");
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
}

export async function session(
  app: App,
): Promise<{ signedIn: boolean; userId: unknown; hydrated: boolean }> {
  return app.run("return window.__tnPages.session()");
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/**
 * Runs `script` (which returns whether it clicked) until it clicks or `timeoutMs` passes: what is
 * clicked often appears only after a round trip to the shell (a file chooser's answer, a fetch).
 */
async function clickWhenPresent(
  app: App,
  script: string,
  args: unknown[],
  timeoutMs: number,
): Promise<boolean> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    if (await app.run<boolean>(script, ...args)) return true;
    if (Date.now() > deadline) return false;
    await sleep(100);
  }
}

export async function clickText(
  app: App,
  text: string,
  timeoutMs = 15000,
): Promise<void> {
  const clicked = await clickWhenPresent(
    app,
    `const el = [...document.querySelectorAll("button, a, [role=radio], [role=checkbox]")]
       .find((e) => e.textContent.trim() === arguments[0] || e.getAttribute("aria-label") === arguments[0]);
     if (!el) return false;
     el.click();
     return true;`,
    [text],
    timeoutMs,
  );
  assert.ok(clicked, `nothing to click labelled ${text}`);
}

export async function type(
  app: App,
  selector: string,
  text: string,
): Promise<void> {
  const field = await app.driver.wait(
    until.elementLocated(By.css(selector)),
    15000,
    `no field ${selector}`,
  );
  await field.clear();
  await field.sendKeys(text);
}

/**
 * Clicks the first element matching `selector` whose text, label or title is `text` (any when
 * absent), waiting up to `timeoutMs` for it to appear.
 */
export async function click(
  app: App,
  selector: string,
  text?: string,
  timeoutMs = 15000,
): Promise<void> {
  const clicked = await clickWhenPresent(
    app,
    `const el = [...document.querySelectorAll(arguments[0])].find((e) =>
       arguments[1] === null || e.textContent.trim() === arguments[1] ||
       e.getAttribute("aria-label") === arguments[1] || e.getAttribute("title") === arguments[1]);
     if (!el) return false;
     el.click();
     return true;`,
    [selector, text ?? null],
    timeoutMs,
  );
  assert.ok(clicked, `nothing to click: ${selector} ${text ?? ""}`);
}

/** A condition for `App.waitFor`: the page's text contains `text`. */
export const bodyHas = (text: string) =>
  `document.body.textContent.includes(${JSON.stringify(text)})`;

/** Moves the page to a route. */
export const go = (app: App, hash: string) =>
  app.run(`window.location.hash = arguments[0]; return null;`, hash);
