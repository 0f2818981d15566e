import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetSettingsStoreForTest } from "../../native/store";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import {
  clearPendingUserMode,
  savePendingUserMode,
  takePendingUserMode,
} from "./pendingUserMode";

let shell: FakeShell;
const NOW = Date.parse("2026-03-01T12:00:00Z");
beforeEach(() => {
  shell = installFakeShell();
  resetSettingsStoreForTest();
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(NOW);
});
afterEach(() => {
  shell.restore();
  vi.useRealTimers();
});

describe("pending user mode", () => {
  it("stores the mode with the time and the trimmed, lower-cased address", async () => {
    await savePendingUserMode("enterprise", "  Jane@Example.COM ");
    expect(shell.settings.get("pendingUserMode")).toEqual({
      mode: "enterprise",
      at: NOW,
      email: "jane@example.com",
    });
    await savePendingUserMode("free", "  ");
    expect(shell.settings.get("pendingUserMode")).toEqual({
      mode: "free",
      at: NOW,
    });
  });

  it.each([
    [
      "written 29 min ago, same address",
      { mode: "free", at: NOW - 29 * 60000, email: "jane@example.com" },
      " JANE@example.com",
      "free",
      true,
    ],
    [
      "exactly 30 min ago",
      { mode: "enterprise", at: NOW - 30 * 60000 },
      "jane@example.com",
      "enterprise",
      true,
    ],
    [
      "written 31 min ago",
      { mode: "free", at: NOW - 31 * 60000, email: "jane@example.com" },
      "jane@example.com",
      null,
      false,
    ],
    [
      "for another address",
      { mode: "free", at: NOW, email: "bob@example.com" },
      "jane@example.com",
      null,
      false,
    ],
    [
      "no address stored",
      { mode: "enterprise", at: NOW },
      "jane@example.com",
      "enterprise",
      true,
    ],
    [
      "no address given",
      { mode: "enterprise", at: NOW, email: "bob@example.com" },
      "",
      "enterprise",
      true,
    ],
    [
      "an unknown mode",
      { mode: "pro", at: NOW },
      "jane@example.com",
      null,
      false,
    ],
    ["a text value", "free", "jane@example.com", null, false],
    ["a time that is no number", { mode: "free", at: "now" }, "", null, false],
  ])("%s", async (_label, stored, email, expected, kept) => {
    shell.settings.set("pendingUserMode", stored);
    expect(await takePendingUserMode(email)).toBe(expected);
    expect(shell.settings.has("pendingUserMode")).toBe(kept);
  });

  it("settings failures never reach the caller", async () => {
    shell.failing.set("store|get", "disk");
    shell.failing.set("store|set", "disk");
    shell.failing.set("store|delete", "disk");
    await expect(savePendingUserMode("free")).resolves.toBeUndefined();
    await expect(clearPendingUserMode()).resolves.toBeUndefined();
    await expect(takePendingUserMode("a@b.c")).resolves.toBeNull();
  });
});
