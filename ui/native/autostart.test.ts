import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "./testing/fakeShell";
import { disable, enable, isEnabled } from "./autostart";

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
});
afterEach(() => shell.restore());

describe("autostart", () => {
  it("enables, reports and disables through the shell", async () => {
    let on = false;
    shell.answers.set("autostart|enable", () => ((on = true), null));
    shell.answers.set("autostart|disable", () => ((on = false), null));
    shell.answers.set("autostart|is_enabled", () => on);
    await enable();
    expect(await isEnabled()).toBe(true);
    await disable();
    expect(await isEnabled()).toBe(false);
  });

  it("passes a refusal on as the error text", async () => {
    shell.failing.set(
      "autostart|enable",
      "autostart|enable is not allowed in window floater",
    );
    await expect(enable()).rejects.toBe(
      "autostart|enable is not allowed in window floater",
    );
  });
});
