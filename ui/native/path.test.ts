import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "./testing/fakeShell";
import { appDataDir, basename, downloadDir, join } from "./path";

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
  shell.answers.set(
    "path|resolve_directory",
    (args) => `/dirs/${String(args.directory)}`,
  );
  shell.answers.set("path|join", (args) => (args.paths as string[]).join("/"));
  shell.answers.set("path|basename", (args) => {
    const name = String(args.path).split("/").pop() ?? "";
    const ext = typeof args.ext === "string" ? args.ext : "";
    return ext && name.endsWith(ext) ? name.slice(0, -ext.length) : name;
  });
});
afterEach(() => shell.restore());

describe("path", () => {
  it("asks the shell for folders by name and joins paths there", async () => {
    expect(await downloadDir()).toBe("/dirs/Download");
    expect(await appDataDir()).toBe("/dirs/AppData");
    expect(await join("/a", "b")).toBe("/a/b");
    expect(shell.callsTo("plugin:path|join")[0].args).toEqual({
      paths: ["/a", "b"],
    });
  });

  it("sends the extension to strip only when given", async () => {
    expect(await basename("/a/b.wav")).toBe("b.wav");
    expect(await basename("/a/b.wav", ".wav")).toBe("b");
    expect(shell.callsTo("plugin:path|basename").map((c) => c.args)).toEqual([
      { path: "/a/b.wav" },
      { path: "/a/b.wav", ext: ".wav" },
    ]);
  });
});
