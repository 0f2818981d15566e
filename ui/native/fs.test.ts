import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "./testing/fakeShell";
import { readFile, stat, writeFile, writeTextFile, rename, exists } from "./fs";

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
  // Writes and renames answer null once done.
  for (const op of ["fs|write_text_file", "fs|write_file", "fs|rename"])
    shell.answers.set(op, () => null);
});
afterEach(() => shell.restore());

const argsHeader = (name: string) =>
  JSON.parse(decodeURIComponent(shell.callsTo(name)[0].headers["x-tn-args"]));

describe("fs", () => {
  it("sends file content as raw bytes with the path and options in x-tn-args", async () => {
    await writeTextFile("/home/u/Downloads/a.txt", "hé", { append: true });
    const call = shell.callsTo("plugin:fs|write_text_file")[0];
    expect([...(call.args as { bytes: Uint8Array }).bytes]).toEqual([
      ...new TextEncoder().encode("hé"),
    ]);
    expect(argsHeader("plugin:fs|write_text_file")).toEqual({
      path: "/home/u/Downloads/a.txt",
      options: { append: true },
    });
    await writeFile("/home/u/b.bin", new Uint8Array([0, 255]));
    expect(argsHeader("plugin:fs|write_file")).toEqual({
      path: "/home/u/b.bin",
      options: {},
    });
  });

  it("answers bytes, file information with dates, and passes refusals on", async () => {
    shell.answers.set("fs|read_file", () => [1, 2, 3]);
    shell.answers.set("fs|stat", () => ({
      isFile: true,
      isDirectory: false,
      isSymlink: false,
      size: 3,
      mtime: 1_700_000_000_000,
    }));
    expect(await readFile("/home/u/x")).toEqual(new Uint8Array([1, 2, 3]));
    const info = await stat("/home/u/x");
    expect(info.mtime?.getTime()).toBe(1_700_000_000_000);
    expect(info.size).toBe(3);

    shell.failing.set(
      "fs|exists",
      'fs.exists: the path "/etc/passwd" is outside the folders the pages may read',
    );
    await expect(exists("/etc/passwd")).rejects.toMatch(/outside/);
    await rename("/home/u/a", "/home/u/b");
    expect(shell.callsTo("plugin:fs|rename")[0].args).toEqual({
      oldPath: "/home/u/a",
      newPath: "/home/u/b",
    });
  });
});
