// Drives the real program through WebKitWebDriver. Each App is one program process with its own
// home folder, started by the driver and stopped with it.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync, mkdirSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { Builder, type WebDriver } from "selenium-webdriver";

export const ROOT = resolve(import.meta.dirname, "../..");
export const PROGRAM =
  process.env.TN_PROGRAM ?? join(ROOT, "build", "tavronotes");

export async function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      const port = typeof address === "object" && address ? address.port : 0;
      server.close(() => done(port));
    });
  });
}

async function waitForPort(port: number, timeoutMs: number): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      const res = await fetch(`http://127.0.0.1:${port}/status`);
      if (res.ok) return;
    } catch {
      // not up yet
    }
    if (Date.now() > deadline)
      throw new Error(`WebKitWebDriver did not answer on port ${port}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

export interface StartOptions {
  /** Extra environment for the program. */
  env?: Record<string, string>;
  /** Extra program arguments. */
  args?: string[];
  /** Reuse a home folder (e.g. to restart with the same settings file). */
  home?: string;
}

export class App {
  private constructor(
    readonly driver: WebDriver,
    readonly home: string,
    private readonly driverProcess: ChildProcess,
    private readonly ownsHome: boolean,
    readonly log: string[],
  ) {}

  static async start(options: StartOptions = {}): Promise<App> {
    const ownsHome = !options.home;
    const home = options.home ?? mkdtempSync(join(tmpdir(), "tn-e2e-home-"));
    for (const d of [
      ".local/share",
      ".config",
      ".cache",
      "Downloads",
      "Documents",
      "Desktop",
      "Music",
    ]) {
      mkdirSync(join(home, d), { recursive: true });
    }
    const env: Record<string, string> = {
      ...(process.env as Record<string, string>),
      HOME: home,
      XDG_DATA_HOME: join(home, ".local/share"),
      XDG_CONFIG_HOME: join(home, ".config"),
      XDG_CACHE_HOME: join(home, ".cache"),
      ...options.env,
    };
    const port = await freePort();
    const log: string[] = [];
    const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`], {
      env,
      stdio: ["ignore", "pipe", "pipe"],
    });
    driverProcess.stdout?.on("data", (d: Buffer) => log.push(d.toString()));
    driverProcess.stderr?.on("data", (d: Buffer) => log.push(d.toString()));
    await waitForPort(port, 15000);
    const driver = await new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities({
        browserName: "tavronotes",
        "webkitgtk:browserOptions": {
          binary: PROGRAM,
          args: ["--automation", ...(options.args ?? [])],
        },
      })
      .build();
    const app = new App(driver, home, driverProcess, ownsHome, log);
    await app.waitFor(
      "window.__TN_IPC__ && window.__TN_IPC__.handler !== undefined && !!window.__tn",
      20000,
    );
    return app;
  }

  /** Runs `body` (a function body) in the current window's page; it may `return` a value or a promise. */
  async run<T>(body: string, ...args: unknown[]): Promise<T> {
    const script = `const done = arguments[arguments.length - 1];
      const args = Array.prototype.slice.call(arguments, 0, arguments.length - 1);
      Promise.resolve().then(() => (async function() { ${body} }).apply(null, args))
        .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error && error.message ? error.message : error) }));`;
    const result = (await this.driver.executeAsyncScript(script, ...args)) as {
      ok: boolean;
      value?: T;
      error?: string;
    };
    if (!result.ok) throw new Error(result.error);
    return result.value as T;
  }

  /**
   * Switches WebDriver to the window whose page runs under `label` ("main", "floater"). A window
   * hidden at start loads its page a moment after the main page, so it is waited for.
   */
  async switchToWindow(label: string, timeoutMs = 15000): Promise<void> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      for (const handle of await this.driver.getAllWindowHandles()) {
        await this.driver.switchTo().window(handle);
        try {
          const current = await this.driver.executeScript(
            "return window.__TN_IPC__ && window.__tn ? window.__TN_IPC__.label : null;",
          );
          if (current === label) return;
        } catch {
          // a page still loading
        }
      }
      if (Date.now() > deadline)
        throw new Error(`no WebDriver window runs the page of "${label}"`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  async waitFor(condition: string, timeoutMs = 10000): Promise<void> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      try {
        if (await this.driver.executeScript(`return !!(${condition});`)) return;
      } catch {
        // page not ready yet
      }
      if (Date.now() > deadline)
        throw new Error(`timed out waiting for: ${condition}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  async stop(): Promise<void> {
    try {
      await this.driver.quit();
    } catch {
      // the program may have ended already
    }
    this.driverProcess.kill("SIGTERM");
    if (this.ownsHome) {
      // The web process may still be writing caches into the home for a moment after it ends.
      try {
        rmSync(this.home, {
          recursive: true,
          force: true,
          maxRetries: 10,
          retryDelay: 200,
        });
      } catch (error) {
        console.warn(
          `[harness] could not remove ${this.home}: ${String(error)}`,
        );
      }
    }
  }
}

/** Runs a command and returns its exit code and output. */
export function runProcess(
  command: string,
  args: string[],
  env: Record<string, string> = {},
  timeoutMs = 20000,
): Promise<{ code: number | null; output: string }> {
  return new Promise((done) => {
    const child = spawn(command, args, {
      env: { ...(process.env as Record<string, string>), ...env },
    });
    let output = "";
    child.stdout.on("data", (d: Buffer) => (output += d.toString()));
    child.stderr.on("data", (d: Buffer) => (output += d.toString()));
    const timer = setTimeout(() => child.kill("SIGKILL"), timeoutMs);
    child.on("close", (code) => {
      clearTimeout(timer);
      done({ code, output });
    });
  });
}

/** Waits until `check` holds, polling; fails naming `what` after `timeoutMs`. */
export async function waitUntil(
  check: () => boolean | Promise<boolean>,
  timeoutMs: number,
  what: string,
): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}
