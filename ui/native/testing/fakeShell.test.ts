import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { invoke } from "../invoke";
import { installFakeShell, type FakeShell } from "./fakeShell";

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
});
afterEach(() => shell.restore());

describe("fake shell", () => {
  it.each([
    "plugin:store|sett",
    "plugin:credential-store|remove",
    "plugin:fs|read_file",
  ])("rejects %s, an operation it does not model", async (name) => {
    await expect(invoke(name, { key: "user" })).rejects.toMatch(
      /does not model/,
    );
  });

  it("answers a modelled operation and one given an answer", async () => {
    shell.answers.set("fs|read_file", () => [1]);
    await invoke("plugin:store|set", { key: "k", value: 2 });
    expect(await invoke("plugin:store|get", { key: "k" })).toEqual([2, true]);
    expect(await invoke("plugin:fs|read_file", {})).toEqual([1]);
  });
});
