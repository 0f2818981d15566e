import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "./testing/fakeShell";
import { defaultWindowIcon, getName, getVersion } from "./app";

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
});
afterEach(() => shell.restore());

describe("app", () => {
  it("answers the name and version and the icon as bytes", async () => {
    shell.answers.set("app|name", () => "TavroNotes");
    shell.answers.set("app|version", () => "1.0.2");
    shell.answers.set("app|default_window_icon", () => ({
      width: 1,
      height: 1,
      rgba: [1, 2, 3, 255],
    }));
    expect(await getName()).toBe("TavroNotes");
    expect(await getVersion()).toBe("1.0.2");
    expect(await defaultWindowIcon()).toEqual({
      width: 1,
      height: 1,
      rgba: new Uint8Array([1, 2, 3, 255]),
    });
    shell.answers.set("app|default_window_icon", () => null);
    expect(await defaultWindowIcon()).toBeNull();
  });
});
