// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { SavingTestBed } from "../testing/savingTestBed";
import { startSavingTestBed } from "../testing/savingTestBed";

let bed: SavingTestBed;
let folderModule: typeof import("./localFolder");
let transcript: typeof import("./localTranscript");
const folder = "/home/tester/Downloads/TavroNotes/1/r1";

beforeAll(async () => {
  bed = await startSavingTestBed();
  folderModule = await import("./localFolder");
  transcript = await import("./localTranscript");
}, 60000);
afterAll(async () => {
  await bed.close();
});
beforeEach(() => {
  bed.fs.files.clear();
  bed.fs.calls.length = 0;
  bed.fs.failing.length = 0;
});

/** The file operations after the last write of a temporary file for `path`: its rename and what follows. */
function stepsAfterWrite(path: string): string[] {
  let write = bed.fs.calls.length - 1;
  while (
    write >= 0 &&
    !(
      bed.fs.calls[write]!.op.startsWith("fs|write_") &&
      bed.fs.calls[write]!.path.startsWith(`${path}.tmp-`)
    )
  )
    write -= 1;
  return bed.fs.calls
    .slice(write + 1)
    .map((c) => `${c.op} ${c.path.replace(/\.tmp-.*$/, ".tmp")}`);
}

describe("files written for a recording", () => {
  it.each([
    [
      "the audio",
      `${folder}/recording.wav`,
      () =>
        folderModule.saveRecordingLocally({
          userId: "1",
          recordingId: "r1",
          audioBytes: new Uint8Array([1, 2, 3]),
          audioFileName: "recording.wav",
          content: { segments: [], summary: null, action_items: null },
        }),
    ],
    [
      "a photo",
      `${folder}/attachments/p1_photo.png`,
      () =>
        folderModule.saveAttachmentLocally({
          userId: "1",
          recordingId: "r1",
          attachmentId: "p1",
          fileName: "photo.png",
          bytes: new Uint8Array([9]),
        }),
    ],
    [
      "a transcript merge",
      `${folder}/transcript.json`,
      async () => {
        bed.fs.dirs.add(folder);
        await transcript.updateLocalTranscript(`${folder}/transcript.json`, {
          summary: "S",
        });
      },
    ],
  ])(
    "%s gets its final name and then its folder is flushed",
    async (_what, path, write) => {
      await write();
      const parent = path.slice(0, path.lastIndexOf("/"));
      expect(stepsAfterWrite(path).slice(0, 2)).toEqual([
        `fs|rename ${path}.tmp`,
        `fs|sync_dir ${parent}`,
      ]);
      expect(bed.fs.files.has(path)).toBe(true);
    },
  );

  it("a folder that cannot be flushed fails the write", async () => {
    bed.fs.failing.push({ op: "fs|sync_dir", error: "Input/output error" });
    await expect(
      folderModule.saveAttachmentLocally({
        userId: "1",
        recordingId: "r1",
        attachmentId: "p1",
        fileName: "photo.png",
        bytes: new Uint8Array([9]),
      }),
    ).rejects.toThrow("Input/output error");
  });
});
