import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "./testing/fakeShell";
import { exit, relaunch } from "./process";

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
  shell.answers.set("process|exit", () => null);
  shell.answers.set("process|restart", () => null);
});
afterEach(() => shell.restore());

describe("process", () => {
  it("exits with code 0 unless told otherwise, and restarts", async () => {
    await exit();
    await exit(2);
    await relaunch();
    expect(shell.callsTo("plugin:process|exit").map((c) => c.args)).toEqual([
      { code: 0 },
      { code: 2 },
    ]);
    expect(shell.callsTo("plugin:process|restart")).toHaveLength(1);
  });
});
