// Home and audio-file import in the real program against the stand-in. One program start.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import {
  closeSync,
  ftruncateSync,
  openSync,
  readFileSync,
  readdirSync,
  writeFileSync,
} from "node:fs";
import { join } from "node:path";
import type { App } from "./harness";
import { answerFileDialog } from "./fileDialog";
import { wavOfSize } from "./wavOfSize";
import { PagesTestBed, click, bodyHas, go } from "./pagesSupport";
import { SEED_EMAILS } from "../service/state/seeds";

const MiB = 1024 * 1024;

const sha = (b: Buffer) => createHash("sha256").update(b).digest("hex");

describe("Home and audio-file import", () => {
  const bed = new PagesTestBed();
  let app: App;

  before(async () => {
    await bed.useStandIn();
    app = await bed.startApp();
    await app.waitFor("window.location.hash === '#/login'", 20000);
  });
  after(async () => {
    await bed.finish(app);
    await bed.close();
  });

  test("a user who has not accepted the terms is asked on Home", async () => {
    await bed.storeSessionAndReload(app, SEED_EMAILS.termsPending);
    await app.waitFor(
      `!!document.querySelector('[role=dialog][aria-label="Terms & Conditions"]')`,
      15000,
    );
  });

  test("Home shows this month's figures from the service and the queue's count", async () => {
    // Seeded before the session starts, so Home's first read of the figures already sees them.
    await bed.service.seedRecordings(SEED_EMAILS.individual, { count: 3 });
    await bed.storeSessionAndReload(app, SEED_EMAILS.individual);
    await go(app, "/");
    await app.waitFor(
      "document.querySelector('[data-testid=home-meetings]')?.textContent === '3'",
      15000,
    );
    await app.run(
      `await window.__tn.invoke("plugin:store|set", { path: "zorvane-desktop.json", key: "pendingRecordingSync", value: [] }); return null;`,
    );
    await app.waitFor(bodyHas("Ready to Record?"));
    assert.equal(
      await app.run(
        `return document.querySelector('[data-testid=home-action-items]').textContent`,
      ),
      "Nothing pending right now",
    );
  });

  test("a 12 MiB WAV goes up in three chunks, is transcribed and saved on this computer byte for byte", async () => {
    const file = join(app.home, "Downloads", "board-meeting.wav");
    const audio = wavOfSize(12 * MiB);
    writeFileSync(file, audio);
    await go(app, "/");
    await click(app, "button", "Upload a recording");
    await answerFileDialog("Open", file);
    await app.waitFor(
      `!!document.querySelector('[role=dialog][aria-label="Upload Recording"]')`,
      10000,
    );
    assert.ok(
      await app.run<boolean>(
        `return document.body.textContent.includes("12.0 MB")`,
      ),
    );
    await click(app, "button", "Upload & Transcribe");
    await app.waitFor(
      `!!document.querySelector('[role=dialog][aria-label="Save Recording"]')`,
      60000,
    );
    const stored = (await (
      await fetch(`${bed.service.origin}/__test/imports`)
    ).json()) as { data: { sha256: string; size: number }[] };
    assert.equal(stored.data.at(-1)!.sha256, sha(audio));
    const requests = await bed.service.requests();
    assert.equal(
      requests.filter((r) => r.path === "/api/file/chunked/upload").length,
      3,
    );
    const input = await app.run<string>(
      `return document.querySelector('[role=dialog][aria-label="Save Recording"] input').value`,
    );
    assert.equal(input, "board-meeting");
    await click(
      app,
      `[role=dialog][aria-label="Save Recording"] button`,
      "Local",
    );
    await click(
      app,
      `[role=dialog][aria-label="Save Recording"] button`,
      "Save Recording",
    );
    await app.waitFor("window.location.hash === '#/history'", 30000);
    const recordings = await bed.service.recordings(SEED_EMAILS.individual);
    const saved = recordings.find(
      (r) => r.record.file_name === "board-meeting",
    );
    assert.ok(saved, "registered with the service");
    assert.equal(saved!.record.recording_type, "pre-recorded");
    const folder = join(
      app.home,
      "Downloads",
      "TavroNotes",
      "1",
      String(saved!.record.id),
    );
    assert.ok(readdirSync(folder).includes("board-meeting.wav"));
    assert.equal(
      sha(readFileSync(join(folder, "board-meeting.wav"))),
      sha(audio),
    );
  });

  test("a failed job and a file over 1 GiB show their errors", async () => {
    const small = join(app.home, "Downloads", "short.wav");
    writeFileSync(small, wavOfSize(64 * 1024));
    await fetch(`${bed.service.origin}/__test/imports/switches`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ fail: "The audio could not be decoded." }),
    });
    await go(app, "/");
    await click(app, "button", "Upload a recording");
    await answerFileDialog("Open", small);
    await click(app, "button", "Upload & Transcribe");
    await app.waitFor(bodyHas("The audio could not be decoded."), 60000);
    await click(app, "button", "Cancel");

    const huge = join(app.home, "Downloads", "huge.wav");
    const fd = openSync(huge, "w");
    ftruncateSync(fd, 1024 * MiB + 1);
    closeSync(fd);
    await click(app, "button", "Upload a recording");
    await answerFileDialog("Open", huge);
    await click(app, "button", "Upload & Transcribe");
    await app.waitFor(
      bodyHas("That file is larger than the 1 GB limit."),
      15000,
    );
    await click(app, "button", "Cancel");
  });

  test("Start Recording on Home reaches the recording screen", async () => {
    await go(app, "/");
    await click(app, "button", "Start Recording");
    await app.waitFor("window.location.hash.startsWith('#/recording')", 10000);
  });
});
