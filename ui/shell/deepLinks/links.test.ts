import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { injected } from "../../native/bridge";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import {
  installFakeWindows,
  fakeWindow,
} from "../../native/testing/fakeWindows";
import { handleActionItemLinks } from "./actionItemLinks";
import {
  actionItemsRoute,
  isActionItemsLink,
  shareTokenOf,
} from "./linkPatterns";
import { takePendingShareToken } from "../../session/signin/pendingShareToken";
import { handleShareLinks } from "./shareLinks";

describe("link patterns", () => {
  it.each([
    ["tavronotes://share/abc", "abc"],
    ["TAVRONOTES://SHARE/abc%20d", "abc d"],
    ["zorvaneapp://share/t1/rest?x=1", "t1"],
    ["tavronotes://share/t2?x=1#y", "t2"],
    ["zorvaneapp://share/", null],
    ["tavronotes://shared/abc", null],
    ["https://share/abc", null],
    ["xtavronotes://share/abc", null],
  ])("share token of %s is %s", (url, token) => {
    expect(shareTokenOf(url)).toBe(token);
  });

  // A token that decodes to "." or ".." (the URL parser reads "%2e" as a dot too) would step out
  // of the sharing path, and one with a control character is no path segment: such a link counts
  // as one without a token. Every other token is the service's to judge.
  it.each([
    ["..", null],
    [".", null],
    ["%2e%2e", null],
    ["%2E.", null],
    ["a%0Ab", null],
    ["%7F", null],
    ["a..b", "a..b"],
    ["a.b", "a.b"],
    ["dGhpcy1pcy1hX3Rva2Vu-_8", "dGhpcy1pcy1hX3Rva2Vu-_8"],
  ])("the share token %s reads as %s", (raw, token) => {
    expect(shareTokenOf(`tavronotes://share/${raw}`)).toBe(token);
  });

  it("a malformed escape cannot be decoded", () => {
    expect(() => shareTokenOf("tavronotes://share/ab%zz")).toThrow(URIError);
  });

  it.each([
    [
      "tavronotes://action-items?bucket=Overdue",
      "/action-items?bucket=overdue",
    ],
    [
      "ZORVANEAPP://ACTION-ITEMS?bucket=pending",
      "/action-items?bucket=pending",
    ],
    [
      "tavronotes://action-items?x=1&bucket=completed#top",
      "/action-items?bucket=completed",
    ],
    ["tavronotes://action-items?bucket=all", "/action-items"],
    ["tavronotes://action-items/", "/action-items"],
    ["tavronotes://action-items", "/action-items"],
    ["tavronotes://action-items#bucket=overdue", "/action-items"],
    [
      "tavronotes://action-items?bucket=overdue&bucket=pending",
      "/action-items?bucket=overdue",
    ],
  ])("%s opens %s", (url, route) => {
    expect(isActionItemsLink(url)).toBe(true);
    expect(actionItemsRoute(url)).toBe(route);
  });

  it.each([
    "tavronotes://action-itemsx",
    "tavronotes://share/abc",
    "https://x/action-items",
  ])("%s is no action-items link", (url) =>
    expect(isActionItemsLink(url)).toBe(false),
  );
});

describe("link handlers", () => {
  let shell: FakeShell;
  let log: string[];
  const flush = () => new Promise((r) => setTimeout(r, 0));

  beforeEach(() => {
    injected().label = "main";
    shell = installFakeShell();
    log = installFakeWindows(shell, {
      main: fakeWindow({ visible: false, minimized: true }),
    });
    window.location.hash = "/";
    takePendingShareToken();
  });
  afterEach(() => shell.restore());

  it("a share link shows the main window, remembers the token and opens the shared route", async () => {
    handleShareLinks([
      "https://example.com",
      "TAVRONOTES://SHARE/abc%20d",
      "tavronotes://share/other",
    ]);
    await flush();
    expect(window.location.hash).toBe("#/shared/abc%20d");
    expect(takePendingShareToken()).toBe("abc d");
    expect(log).toEqual(["main:show", "main:set_focus"]);
  });

  it.each(["tavronotes://share/%2e%2e", "zorvaneapp://share/a%0Ab"])(
    "the share link %s is handled like one without a token: nothing happens",
    async (url) => {
      handleShareLinks([url]);
      await flush();
      expect(window.location.hash).toBe("#/");
      expect(takePendingShareToken()).toBeNull();
      expect(log).toEqual([]);
    },
  );

  it("a share link whose token would step out is passed over for the next one", async () => {
    handleShareLinks(["tavronotes://share/%2E.", "tavronotes://share/a.b"]);
    await flush();
    expect(window.location.hash).toBe("#/shared/a.b");
    expect(takePendingShareToken()).toBe("a.b");
  });

  it("a malformed escape stops the list's handling: nothing happens", async () => {
    handleShareLinks(["tavronotes://share/ab%zz", "tavronotes://share/fine"]);
    await flush();
    expect(window.location.hash).toBe("#/");
    expect(takePendingShareToken()).toBeNull();
    expect(log).toEqual([]);
  });

  it("an action-items link unminimises, shows and focuses the main window and opens the screen", async () => {
    handleActionItemLinks([
      "tavronotes://action-itemsx",
      "tavronotes://action-items?bucket=Overdue",
    ]);
    await flush();
    expect(window.location.hash).toBe("#/action-items?bucket=overdue");
    expect(log).toEqual(["main:unminimize", "main:show", "main:set_focus"]);
  });
});
