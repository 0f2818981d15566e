import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import { SITE_URL } from "../siteLinks";
import { isTrustedSiteAddress } from "../trustedSite";
import {
  markConsoleAutoOpened,
  openEnterpriseConsole,
  resetConsoleOpenerForTest,
  siteConsoleUrl,
  wasConsoleAutoOpenedFor,
} from "./enterpriseConsole";

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
  resetConsoleOpenerForTest();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});
afterEach(() => {
  shell.restore();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("siteConsoleUrl", () => {
  it.each([
    [
      "  https://console.tavronotes.app/ ",
      "https://console.tavronotes.app/login?token=a%2Bb&next=%2Fdashboard%2Fsettings",
    ],
    ["", "https://site.example/login?token=a%2Bb&next=%2Fdashboard%2Fsettings"],
    [
      "   ",
      "https://site.example/login?token=a%2Bb&next=%2Fdashboard%2Fsettings",
    ],
    [
      null,
      "https://site.example/login?token=a%2Bb&next=%2Fdashboard%2Fsettings",
    ],
  ])("console_url %j", (consoleUrl, expected) => {
    expect(siteConsoleUrl("a+b", consoleUrl, "https://site.example")).toBe(
      expected,
    );
  });
});

describe("isTrustedSiteAddress", () => {
  const site = "https://tavronotes.app";
  const api = "https://api.tavronotes.app/api";
  it.each([
    ["https://tavronotes.app/login?token=x", true],
    ["https://console.tavronotes.app/login?token=x", true],
    ["http://console.tavronotes.app/login?token=x", false],
    ["https://tavronotes.app.evil.example/login", false],
    ["https://eviltavronotes.app/login", false],
    ["https://user:pw@console.tavronotes.app/", false],
    ["javascript:alert(1)", false],
    ["not a url", false],
  ])("%s → %s", (address, expected) => {
    expect(isTrustedSiteAddress(address, site, api)).toBe(expected);
  });

  it("accepts exactly the configured loopback site of a test build", () => {
    expect(
      isTrustedSiteAddress(
        "http://127.0.0.1:4100/login?token=x",
        "http://127.0.0.1:4100",
        "http://127.0.0.1:4100/api",
      ),
    ).toBe(true);
    expect(
      isTrustedSiteAddress(
        "http://127.0.0.1:9999/login?token=x",
        "http://127.0.0.1:4100",
        "http://127.0.0.1:4100/api",
      ),
    ).toBe(false);
  });
});

describe("openEnterpriseConsole", () => {
  it("opens once within 5 s; a failed opening can be retried at once; the token is never logged", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(Date.parse("2026-01-01T00:00:00Z"));
    // The configured web site is trusted in release and test builds alike.
    const consoleUrl = SITE_URL;
    expect(await openEnterpriseConsole("secret-token", consoleUrl)).toBe(
      "opened",
    );
    vi.setSystemTime(Date.parse("2026-01-01T00:00:04Z"));
    expect(await openEnterpriseConsole("secret-token", consoleUrl)).toBe(
      "already-open",
    );
    vi.setSystemTime(Date.parse("2026-01-01T00:00:06Z"));
    shell.failing.set(
      "opener|open_url",
      `cannot open ${siteConsoleUrl("secret-token", consoleUrl)}`,
    );
    expect(await openEnterpriseConsole("secret-token", consoleUrl)).toBe(
      "failed",
    );
    shell.failing.delete("opener|open_url");
    expect(await openEnterpriseConsole("secret-token", consoleUrl)).toBe(
      "opened",
    );
    expect(shell.callsTo("plugin:opener|open_url")).toHaveLength(3);
    const logged = JSON.stringify(vi.mocked(console.warn).mock.calls);
    expect(logged).toContain(
      "[EnterpriseStorageSetup] Could not open the Enterprise Console:",
    );
    expect(logged).not.toContain("secret-token");
  });

  it("refuses a console address off the service's domain", async () => {
    expect(await openEnterpriseConsole("tok", "https://phish.example")).toBe(
      "failed",
    );
    expect(shell.callsTo("plugin:opener|open_url")).toHaveLength(0);
  });

  it("remembers the user it opened for automatically", () => {
    expect(wasConsoleAutoOpenedFor(5)).toBe(false);
    markConsoleAutoOpened(5);
    expect(wasConsoleAutoOpenedFor("5")).toBe(true);
    markConsoleAutoOpened("6");
    expect(wasConsoleAutoOpenedFor(5)).toBe(false);
  });
});
