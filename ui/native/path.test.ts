import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { appDataDir, basename, downloadDir, join } from "./path";

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
  shell.answers.set(
    "path|resolve_directory",
    (args) => `/dirs/${String(args.directory)}`,
  );
});
afterEach(() => shell.restore());

describe("path", () => {
  it("asks the shell for folders by name and joins paths there", async () => {
    expect(await downloadDir()).toBe("/dirs/Download");
    expect(await appDataDir()).toBe("/dirs/AppData");
    await join("/a", "b");
    expect(shell.callsTo("plugin:path|join")[0].args).toEqual({
      paths: ["/a", "b"],
    });
  });

  it("sends the extension to strip only when given", async () => {
    await basename("/a/b.wav");
    await basename("/a/b.wav", ".wav");
    expect(shell.callsTo("plugin:path|basename").map((c) => c.args)).toEqual([
      { path: "/a/b.wav" },
      { path: "/a/b.wav", ext: ".wav" },
    ]);
  });
});
