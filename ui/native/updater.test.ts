import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "./testing/fakeShell";
import { check } from "./updater";

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
});
afterEach(() => shell.restore());

describe("updater", () => {
  it("check answers null when up to date and rejects with the shell's reason", async () => {
    // The shell answers null when no newer version exists.
    shell.answers.set("updater|check", () => null);
    expect(await check()).toBeNull();
    shell.failing.set(
      "updater|check",
      "updater.check: updates are not configured",
    );
    await expect(check()).rejects.toMatch(/not configured/);
  });
});
