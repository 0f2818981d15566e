// Sharing, the shared view, move to cloud, the assistant and action items in the real program
// against the stand-in. One program start; a second account signs in on the same program.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { App, runProcess } from "./harness";
import { answerFileDialog } from "./fileDialog";
import { PagesTestBed, type, click, bodyHas, go } from "./pagesSupport";
import { SEED_EMAILS } from "../service/state/seeds";

const sha = (b: Buffer) => createHash("sha256").update(b).digest("hex");

/**
 * Moves the page's clock to noon of `day` ("YYYY-MM-DD", read as the page's local day) and lets it
 * run on from there; null puts the real clock back. Lasts until the page reloads.
 */
async function setPageDay(app: App, day: string | null): Promise<void> {
  await app.run(
    `const Real = window.__tnRealDate ?? Date;
    window.__tnRealDate = Real;
    if (arguments[0] === null) { window.Date = Real; return null; }
    const [y, m, d] = arguments[0].split("-").map(Number);
    const shift = new Real(y, m - 1, d, 12).getTime() - Real.now();
    window.Date = class extends Real {
      constructor(...args) { if (args.length === 0) super(Real.now() + shift); else super(...args); }
      static now() { return Real.now() + shift; }
    };
    return null;`,
    day,
  );
}

/** Presses the Share button of the list row titled `title` and waits for the dialog's link. */
async function shareFromList(app: App, title: string): Promise<string> {
  await go(app, "/history");
  const row = `[...document.querySelectorAll('[data-testid=recording-row]')].find((r) => r.querySelector('[data-testid=row-title]')?.textContent.trim() === ${JSON.stringify(title)})`;
  await app.waitFor(`!!${row}`, 15000);
  await app.run(
    `${row}.querySelector('button[aria-label=Share]').click(); return null;`,
  );
  await app.waitFor(bodyHas("Create Share Link"), 15000);
  await click(app, "button", "Create Share Link");
  await app.waitFor("!!document.querySelector('#share-link-field')", 30000);
  return app.run<string>(
    "return document.querySelector('#share-link-field').value",
  );
}

describe("sharing, the shared view, move to cloud, the assistant and action items", () => {
  const bed = new PagesTestBed();
  let app: App;
  let cloudId: string;
  let localId: string;
  let localToken: string;
  const owner = SEED_EMAILS.individual;

  before(async () => {
    await bed.useStandIn();
    app = await bed.startApp();
    await app.waitFor("window.location.hash === '#/login'", 20000);
    await bed.storeSessionAndReload(app, owner);
    await app.waitFor("window.__tnSaving", 20000);
    [cloudId] = await bed.service.seedRecordings(owner, {
      count: 1,
      prefix: "Cloud",
    });
    await app.run(
      `window.__tnSaving.reviewPattern(32000, 5, [{ text: "We will review the budget on Friday.", start: 0, end: 2 }]); return null;`,
    );
    assert.equal(
      await app.run(`return await window.__tnSaving.save("Local talk")`),
      true,
    );
    const local = (await bed.service.recordings(owner)).find(
      (r) => r.record.file_name === "Local talk",
    );
    assert.equal(local?.record.file_location, "local");
    localId = local!.record.id;
  });
  after(async () => {
    await bed.finish(app);
    await bed.close();
  });

  test("a cloud recording gets a link from the list, and its audio is saved through the save dialog", async () => {
    const link = await shareFromList(app, "Cloud 0001");
    assert.match(link, /\/s\/[A-Za-z0-9_-]+$/);
    const target = join(app.home, "Documents", "copy.wav");
    await click(app, "button", "Share Audio File Directly");
    await answerFileDialog("Save", target);
    await app.waitFor("true");
    const deadline = Date.now() + 10000;
    while (!existsSync(target) && Date.now() < deadline)
      await new Promise((r) => setTimeout(r, 100));
    const stored = (await bed.service.recordings(owner)).find(
      (r) => r.record.id === cloudId,
    );
    assert.equal(sha(readFileSync(target)), stored!.audio!.sha256);
    await click(app, "button", "Close");
  });

  test("a local recording is uploaded with its transcript to be shared", async () => {
    const link = await shareFromList(app, "Local talk");
    localToken = link.split("/").pop()!;
    const stored = (await bed.service.recordings(owner)).find(
      (r) => r.record.id === localId,
    );
    assert.ok(stored?.audio, "the audio went up with the share request");
    assert.match(
      JSON.stringify(stored!.transcript.segments),
      /review the budget/,
    );
    await click(app, "button", "Close");
  });

  test("another signed-in user opens the link through the deep link and sees the shared view", async () => {
    await bed.storeSessionAndReload(app, SEED_EMAILS.enterpriseMember);
    const open = async (link: string) => {
      const opened = await runProcess("gio", ["open", link], {
        HOME: app.home,
        XDG_DATA_HOME: join(app.home, ".local/share"),
        XDG_CONFIG_HOME: join(app.home, ".config"),
      });
      assert.equal(opened.code, 0, opened.output);
    };
    // Links whose token decodes to a dot path open nothing; the good one after them still opens.
    await open("tavronotes://share/%2e%2e");
    await open("tavronotes://share/%2E.");
    await open(`tavronotes://share/${localToken}`);
    await app.waitFor(
      `window.location.hash === ${JSON.stringify(`#/shared/${localToken}`)}`,
      15000,
    );
    await app.waitFor(bodyHas("Shared by Existing User"), 15000);
    const viewCalls = (await bed.service.requests())
      .filter(
        (r) =>
          r.method === "GET" &&
          r.path.startsWith("/api/sharing") &&
          !r.path.startsWith("/api/sharing/recording/"),
      )
      .map((r) => r.path);
    assert.ok(viewCalls.length > 0, "the good link was asked for");
    assert.deepEqual(
      viewCalls.filter((path) => path !== `/api/sharing/view/${localToken}`),
      [],
    );
    assert.ok(await app.run<boolean>(`return ${bodyHas("Local talk")}`));
    assert.ok(
      await app.run<boolean>(
        `return ${bodyHas("We will review the budget on Friday.")}`,
      ),
    );
    await bed.storeSessionAndReload(app, owner);
  });

  test("Ask Tavro on the detail screen answers with a drawn table and list", async () => {
    await go(app, `/recordings/${cloudId}?section=ask-tavro`);
    await app.waitFor(
      "!!document.querySelector('#section-ask-tavro input')",
      15000,
    );
    await app.waitFor(`!${bodyHas("Reading the transcript…")}`, 15000);
    await type(app, "#section-ask-tavro input", "What about the budget?");
    await click(app, "#section-ask-tavro button", "Send");
    await app.waitFor(
      "!!document.querySelector('#section-ask-tavro table')",
      20000,
    );
    assert.ok(
      await app.run<boolean>(
        `const s = document.querySelector('#section-ask-tavro');
         return s.textContent.includes("Next step is to review the budget.") &&
           [...s.querySelectorAll('th')].some((th) => th.textContent === "Line") &&
           s.querySelectorAll('ul li').length > 0;`,
      ),
    );
  });

  test("a local recording moves to Google Drive and its local files go only after the upload", async () => {
    await bed.service.patchUser(owner, { drives: { google: true } });
    const folder = join(app.home, "Downloads", "TavroNotes", "1", localId);
    assert.ok(readdirSync(folder).some((f) => f.endsWith(".wav")));
    await go(app, `/recordings/${localId}`);
    await app.waitFor(bodyHas("Move to Cloud"), 15000);
    await click(app, "button", "Move to Cloud");
    await app.waitFor(bodyHas("Moved to Cloud ✓"), 30000);
    const stored = (await bed.service.recordings(owner)).filter(
      (r) => r.record.file_name === "Local talk",
    );
    assert.equal(stored.length, 1, "moved in place, not copied");
    assert.equal(stored[0]!.record.id, localId);
    assert.equal(stored[0]!.record.target_cloud_provider, "google");
    assert.ok(
      !existsSync(folder) ||
        !readdirSync(folder).some((f) => f.endsWith(".wav")),
    );
    await click(app, "button", "OK");
    await app.waitFor("window.location.hash === '#/history'", 10000);
  });

  test("action items are completed in bulk, filtered to today, and reopened", async () => {
    const at = (days: number, hour: number) => {
      const d = new Date();
      d.setDate(d.getDate() + days);
      d.setHours(hour, 0, 0, 0);
      return d.toISOString();
    };
    // "Today" must not hang on the hour the test runs: the item is due an hour from now (so still
    // pending for the stand-in, whose clock is the real one) and the page's clock is set to noon
    // of the day the stand-in files that item under.
    const soon = new Date(Date.now() + 3_600_000).toISOString();
    await setPageDay(app, soon.slice(0, 10));
    await fetch(`${bed.service.origin}/__test/action-items`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({
        email: owner,
        items: [
          {
            text: "Send the notes",
            due_at: at(3, 12),
            recording_id: "r-week",
            recording_title: "Weekly",
          },
          {
            text: "Book the room",
            due_at: at(4, 12),
            recording_id: "r-week",
            recording_title: "Weekly",
          },
          {
            text: "Call the bank",
            due_at: soon,
            recording_id: "r-plan",
            recording_title: "Planning",
          },
        ],
      }),
    });
    await go(app, "/action-items");
    await app.waitFor(
      `!!document.querySelector('[aria-label="Weekly, 2 pending action items"]')`,
      15000,
    );
    await click(app, "[role=button]", "Weekly, 2 pending action items");
    await click(app, "button", "Select all 2 action items");
    await click(app, "button", "mark as complete 2 action items");
    await app.waitFor(
      `!document.querySelector('[aria-label="Weekly, 2 pending action items"]')`,
      15000,
    );
    await app.waitFor(
      `!!document.querySelector('[aria-label="Complete action items, 2"]')`,
      15000,
    );

    await click(app, "button", "Filter Pending action items by due date");
    await click(app, "button", "Due Today");
    await click(app, "button", "Apply Filter");
    await app.waitFor(
      `!!document.querySelector('[aria-label="Clear filter Due Today"]')`,
      10000,
    );
    await app.waitFor(
      `!!document.querySelector('[aria-label="Planning, 1 pending action items"]')`,
      15000,
    );
    await click(app, "[role=button]", "Planning, 1 pending action items");
    await click(app, "input", "Call the bank");
    await click(app, "button", "mark as complete 1 action item");
    await app.waitFor(
      `!!document.querySelector('[aria-label="Complete action items, 3"]')`,
      15000,
    );

    await click(app, "[role=tab]", "Complete action items, 3");
    await app.waitFor(
      `!!document.querySelector('[aria-label="Weekly, 2 completed action items"]')`,
      15000,
    );
    await click(app, "[role=button]", "Weekly, 2 completed action items");
    await click(app, "button", "Select all 2 action items");
    await click(app, "button", "reopen 2 action items");
    await app.waitFor(
      `!!document.querySelector('[aria-label="Complete action items, 1"]')`,
      15000,
    );
    await setPageDay(app, null);
  });
});
