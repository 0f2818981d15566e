import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "./testing/fakeShell";
import { message, open, save } from "./dialog";

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
});
afterEach(() => shell.restore());

describe("dialog", () => {
  it("passes the options and answers what the user chose", async () => {
    shell.answers.set("dialog|open", () => ["/home/u/a.wav", "/home/u/b.wav"]);
    const filters = [{ name: "Audio", extensions: ["wav", "mp3"] }];
    expect(await open({ multiple: true, filters })).toEqual([
      "/home/u/a.wav",
      "/home/u/b.wav",
    ]);
    expect(shell.callsTo("plugin:dialog|open")[0].args).toEqual({
      options: { multiple: true, filters },
    });
    // A cancelled save dialog answers null.
    shell.answers.set("dialog|save", () => null);
    expect(await save({ defaultPath: "/home/u/rec.wav" })).toBeNull();
  });

  it("shows a message with its title, kind and button text", async () => {
    shell.answers.set("dialog|message", () => null);
    await message("Saved", {
      title: "TavroNotes",
      kind: "info",
      okLabel: "Fine",
    });
    expect(shell.callsTo("plugin:dialog|message")[0].args).toEqual({
      message: "Saved",
      title: "TavroNotes",
      kind: "info",
      okLabel: "Fine",
    });
  });
});
