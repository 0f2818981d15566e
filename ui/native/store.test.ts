import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "./testing/fakeShell";
import {
  getSettingsStore,
  resetSettingsStoreForTest,
  settingsStore,
} from "./store";

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
  resetSettingsStoreForTest();
});
afterEach(() => shell.restore());

describe("settingsStore", () => {
  it("opens the settings file once and shares the opening", async () => {
    await Promise.all([
      getSettingsStore(),
      getSettingsStore(),
      settingsStore.get("user"),
    ]);
    expect(shell.callsTo("plugin:store|load").map((c) => c.args)).toEqual([
      { path: "zorvane-desktop.json" },
    ]);
  });

  it("a failed opening reaches the caller and the next call opens again", async () => {
    shell.failing.set("store|load", "cannot open");
    await expect(settingsStore.get("user")).rejects.toBe("cannot open");
    shell.failing.delete("store|load");
    shell.settings.set("user", { id: 1 });
    await expect(settingsStore.get("user")).resolves.toEqual({ id: 1 });
    expect(shell.callsTo("plugin:store|load")).toHaveLength(2);
  });

  it("distinguishes a missing key from a stored null; deleting a missing key succeeds", async () => {
    await settingsStore.set("a", null);
    await expect(settingsStore.get("a")).resolves.toBeNull();
    await expect(settingsStore.get("b")).resolves.toBeUndefined();
    await expect(settingsStore.delete("b")).resolves.toBeUndefined();
  });
});
