// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import { WRITE_PIECE_BYTES, writeFileAtomic } from "./atomicWrite";

interface Write {
  path: string;
  append: boolean;
  bytes: Uint8Array;
}

describe("writing a recording's file", () => {
  let shell: FakeShell;
  let writes: Write[];
  let renames: [string, string][];
  let removed: string[];

  beforeEach(() => {
    shell = installFakeShell();
    writes = [];
    renames = [];
    removed = [];
    shell.answers.set("fs|write_file", () => null);
    shell.answers.set("fs|sync_dir", () => null);
    shell.onCall = (op, args) => {
      if (op === "fs|write_file") {
        const call = shell.calls.at(-1)!;
        const { path, options } = JSON.parse(
          decodeURIComponent(call.headers["x-tn-args"]!),
        ) as { path: string; options: { append?: boolean } };
        writes.push({
          path,
          append: options.append === true,
          bytes: args.bytes as Uint8Array,
        });
      }
    };
    shell.answers.set("fs|rename", (args) => {
      renames.push([String(args.oldPath), String(args.newPath)]);
      return null;
    });
    shell.answers.set("fs|remove", (args) => {
      removed.push(String(args.path));
      return null;
    });
  });
  afterEach(() => shell.restore());

  const patterned = (length: number) =>
    Uint8Array.from({ length }, (_, i) => (i * 31 + (i >> 13)) & 255);

  it("crosses a blob in pieces appended to one temporary file, then puts it in place", async () => {
    const content = patterned(2 * WRITE_PIECE_BYTES + 5);
    await writeFileAtomic("/home/t/rec/recording.wav", new Blob([content]));

    expect(writes.map((w) => [w.append, w.bytes.length])).toEqual([
      [false, WRITE_PIECE_BYTES],
      [true, WRITE_PIECE_BYTES],
      [true, 5],
    ]);
    const temporary = writes[0]!.path;
    expect(temporary).toMatch(/^\/home\/t\/rec\/recording\.wav\.tmp-/);
    expect(writes.every((w) => w.path === temporary)).toBe(true);
    const joined = new Uint8Array(content.length);
    let at = 0;
    for (const w of writes) {
      joined.set(w.bytes, at);
      at += w.bytes.length;
    }
    expect(joined.findIndex((v, i) => v !== content[i])).toBe(-1);
    expect(renames).toEqual([[temporary, "/home/t/rec/recording.wav"]]);
  });

  it("an empty blob still writes the file once", async () => {
    await writeFileAtomic("/home/t/empty.wav", new Blob([]));
    expect(writes.map((w) => [w.append, w.bytes.length])).toEqual([[false, 0]]);
    expect(renames).toHaveLength(1);
  });

  it("a piece that fails leaves no file in place and removes the temporary one", async () => {
    let count = 0;
    shell.answers.set("fs|write_file", () => {
      if (++count === 2) throw new Error("No space left on device");
      return null;
    });
    await expect(
      writeFileAtomic(
        "/home/t/full.wav",
        new Blob([patterned(WRITE_PIECE_BYTES + 1)]),
      ),
    ).rejects.toThrow("No space left on device");
    expect(renames).toEqual([]);
    expect(removed).toEqual([writes[0]!.path]);
  });
});
