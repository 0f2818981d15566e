// The recordings library in the real program against the stand-in: list, quick view, detail,
// local playback, refinement, speakers, summary, translation and deletion. One program start.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { By } from "selenium-webdriver";
import type { App } from "./harness";
import { PagesTestBed, type, click, bodyHas } from "./pagesSupport";
import { SEED_EMAILS } from "../service/state/seeds";
import { silentWav } from "../service/library/seed";

const EMAIL = SEED_EMAILS.individual;
const USER_ID = "1";

function wait(ms: number) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/** Clicks the first element matching `selector` whose text or label is `text`. */

const textOf = (app: App, selector: string) =>
  app.run<string | null>(
    "const el = document.querySelector(arguments[0]); return el ? el.textContent : null;",
    selector,
  );

async function go(app: App, hash: string): Promise<void> {
  await app.run(`window.location.hash = arguments[0]; return null;`, hash);
}

describe("recordings library", () => {
  const bed = new PagesTestBed();
  let app: App;
  let localId = "";
  let frenchId = "";
  let failingId = "";
  let localFolder = "";

  before(async () => {
    await bed.useStandIn();
    await bed.service.seedRecordings(EMAIL, { count: 1000 });
    failingId = (
      await bed.service.seedRecordings(EMAIL, {
        count: 1,
        prefix: "Noisy call",
      })
    )[0]!;
    frenchId = (
      await bed.service.seedRecordings(EMAIL, {
        count: 1,
        prefix: "Réunion",
        record: { language: "french" },
      })
    )[0]!;
    app = await bed.startApp();
    await app.waitFor("window.location.hash === '#/login'", 20000);
    localId = "local-rec-1";
    localFolder = join(app.home, "Downloads", "TavroNotes", USER_ID, localId);
    mkdirSync(localFolder, { recursive: true });
    writeFileSync(
      join(localFolder, "recording.wav"),
      silentWav((32000 * 2.5) / 2),
    );
    writeFileSync(
      join(localFolder, "transcript.json"),
      JSON.stringify({
        segments: [
          [0, 1, "", "Good morning."],
          [1, 2, "", "Morning, shall we start?"],
          [2, 3, "", "Yes, the budget first."],
          [3, 4, "", "Agreed."],
        ],
        summary: null,
        action_items: null,
      }),
    );
    await bed.service.seedRecordings(EMAIL, {
      count: 1,
      prefix: "Local standup",
      record: {
        id: localId,
        file_location: "local",
        file_url: join(localFolder, "recording.wav"),
        transcript_location: join(localFolder, "transcript.json"),
        target_cloud_provider: null,
        upload_locations: [],
      },
    });
    // A recording saved while the service was unreachable: it stays queued.
    await bed.service.addFaultRule({ path: "/database/upload", drop: true });
    const pendingFolder = join(
      app.home,
      "Downloads",
      "TavroNotes",
      USER_ID,
      "pending-1",
    );
    mkdirSync(pendingFolder, { recursive: true });
    writeFileSync(join(pendingFolder, "recording.wav"), silentWav());
    writeFileSync(
      join(pendingFolder, "transcript.json"),
      JSON.stringify({ segments: [] }),
    );
    await app.run(
      `await window.__tn.invoke("plugin:store|load", { path: "zorvane-desktop.json" });
       await window.__tn.invoke("plugin:store|set", { path: "zorvane-desktop.json", key: "pendingRecordingSync", value: arguments[0] });
       await window.__tn.invoke("plugin:store|save", { path: "zorvane-desktop.json" });
       return null;`,
      [
        {
          id: "pending-1",
          userId: USER_ID,
          kind: "register-local",
          title: "Offline interview",
          tags: ["hiring"],
          audioPath: join(pendingFolder, "recording.wav"),
          audioFileName: "recording.wav",
          transcriptPath: join(pendingFolder, "transcript.json"),
          durationSeconds: 75,
          language: "english",
          recordingType: "live",
          createdAt: new Date().toISOString(),
          attachments: [],
          attempts: 0,
          lastError: null,
        },
      ],
    );
    await bed.storeSessionAndReload(app, EMAIL);
  });

  after(async () => {
    await bed.finish(app);
    await bed.close();
  });

  test("1,000 recordings: pending row first, scrolling loads pages, search narrows", async () => {
    await go(app, "#/history");
    await app.waitFor(
      "document.querySelectorAll('[data-testid=recording-row]').length >= 21",
      20000,
    );
    const first = await app.run<{ pending: string | null; text: string }>(
      `const row = document.querySelector('[data-testid=recording-row]');
       return { pending: row.getAttribute('data-pending'), text: row.textContent };`,
    );
    assert.equal(first.pending, "true");
    assert.match(first.text, /Offline interview/);
    assert.match(first.text, /Waiting to sync/);
    assert.match(first.text, /1m 15s/);
    assert.equal(
      await textOf(app, "[data-testid=recording-count]"),
      "1004 recordings",
    );

    await app.run(
      "document.querySelector('[data-testid=list-end]').scrollIntoView(); return null;",
    );
    await app.waitFor(
      "document.querySelectorAll('[data-testid=recording-row]').length >= 41",
      20000,
    );
    const titles = await app.run<string[]>(
      "return [...document.querySelectorAll('[data-testid=row-title]')].map((e) => e.textContent)",
    );
    assert.equal(titles.filter((t) => t === "Offline interview").length, 1);
    assert.ok(titles.includes("Meeting 0964"));

    const loaded = titles.length;
    await type(app, "input[aria-label='Search recordings']", "meeting 098");
    await app.waitFor(
      "document.querySelector('[data-testid=recording-count]').textContent === '10 recordings'",
    );
    await app.run(
      "document.querySelector('[data-testid=list-end]')?.scrollIntoView(); return null;",
    );
    await wait(800);
    await click(app, "button", "Clear search");
    await app.waitFor(
      `document.querySelectorAll('[data-testid=recording-row]').length === ${loaded}`,
    );
  });

  test("the quick view shows a recording's sections", async () => {
    await app.run(
      `const row = [...document.querySelectorAll('[data-testid=recording-row]')].find((r) => r.textContent.includes('Meeting 1000'));
       row.querySelector('[aria-label=More]').click(); return null;`,
    );
    await click(app, "[role=menuitem]", "Transcript");
    await app.waitFor(
      "document.querySelectorAll('[data-testid=quick-segment]').length === 4",
      15000,
    );
    assert.match(
      (await textOf(app, "[data-testid=quick-segment]"))!,
      /0:00Welcome to meeting 1000\./,
    );
    const tabs = await app.run<string[]>(
      "return [...document.querySelectorAll('[role=tab]')].map((t) => t.textContent.trim())",
    );
    assert.deepEqual(tabs, [
      "Summary",
      "Action Items",
      "Speakers",
      "Transcript",
      "Ask Tavro",
    ]);
    await click(app, "[role=tab]", "Speakers");
    await app.waitFor(bodyHas("No speakers identified"));
    await click(app, "[role=tab]", "Summary");
    await app.waitFor(bodyHas("No summary available"));
    await click(app, "button", "Close");
    await app.waitFor(
      "!document.querySelector('[data-testid=quick-view-backdrop]')",
    );
  });

  test("a local recording plays its audio from disk", async () => {
    const openAndPlay = async () => {
      await go(app, `#/recordings/${localId}`);
      await app.waitFor(
        "document.querySelector('[data-testid=audio-total]')?.textContent === '0:02'",
        20000,
      );
      await app.driver.findElement(By.css("button[aria-label=Play]")).click();
      await app.waitFor(
        "document.querySelector('[data-testid=detail-audio]').currentTime > 0",
        15000,
      );
    };
    await openAndPlay();
    const player = () =>
      app.run<{ src: string; at: number }>(
        "const a = document.querySelector('[data-testid=detail-audio]'); return { src: a.src, at: a.currentTime };",
      );
    const playing = await player();
    // Regenerating reads the content again; the player keeps its source and position.
    await click(app, "button", "Regenerate Summary");
    await app.waitFor(
      "!!document.querySelector('[data-testid=summary-preview]')",
      20000,
    );
    const reread = await player();
    assert.equal(reread.src, playing.src);
    assert.ok(reread.at > 0, `position after the re-read: ${reread.at}`);
    // Back from another screen, the audio plays again.
    await go(app, "#/history");
    await app.waitFor("!document.querySelector('[data-testid=detail-audio]')");
    await openAndPlay();
    assert.equal(
      await app.run<boolean>(`return ${bodyHas("Could not play")}`),
      false,
    );
  });

  test("refining a local transcript uploads its audio, shows the phases and rewrites transcript.json", async () => {
    await click(app, "button", "Refine Transcript");
    const phases = new Set<string>();
    const deadline = Date.now() + 30000;
    while (Date.now() < deadline) {
      const phase = await app.run<string | null>(
        `const banner = document.querySelector("[data-testid=refine-banner]");
         return banner ? banner.textContent : null;`,
      );
      if (phase) phases.add(phase);
      if (
        await app.run<boolean>(
          `return ${bodyHas("Transcript Refined Successfully")}`,
        )
      )
        break;
      await wait(150);
    }
    assert.ok(
      phases.has("Analyzing voices & speakers...55%"),
      [...phases].join(" | "),
    );
    assert.ok(
      phases.has("Rewriting summary & action items...70%"),
      [...phases].join(" | "),
    );
    await app.waitFor(
      bodyHas(
        "The transcript has been refined, and the summary and action items were regenerated from it.",
      ),
    );
    await click(app, "button", "OK");
    const file = JSON.parse(
      readFileSync(join(localFolder, "transcript.json"), "utf8"),
    );
    assert.equal(file.is_refined, true);
    assert.deepEqual(
      file.segments.map((s: unknown[]) => s[2]),
      ["Speaker 1", "Speaker 1", "Speaker 2", "Speaker 2"],
    );
    assert.equal(typeof file.summary, "string");
    const jobs = await bed.service.diarizeJobs();
    const job = jobs.find((j) => j.recordingId === localId)!;
    assert.equal(job.acknowledged, true);
    assert.equal(
      job.uploadedBytes,
      readFileSync(join(localFolder, "recording.wav")).length,
    );
    await app.waitFor(bodyHas("Refined Transcript"), 10000);
  });

  test("speakers of a refined transcript are renamed", async () => {
    await app.run(
      "document.querySelector('[data-testid=transcript-card] [aria-label=More]').click(); return null;",
    );
    await click(app, "[role=menuitem]", "Edit Speakers");
    await type(app, "input[aria-label='New name for Speaker 1']", "Ana");
    await click(app, "button", "Save");
    await app.waitFor(
      "!document.querySelector('[aria-label=\"Edit Speakers\"]')",
      10000,
    );
    const file = JSON.parse(
      readFileSync(join(localFolder, "transcript.json"), "utf8"),
    );
    assert.deepEqual(
      file.segments.map((s: { speaker: string }) => s.speaker),
      ["Ana", "Ana", "Speaker 2", "Speaker 2"],
    );
    const requests = await bed.service.requests();
    assert.ok(
      requests.some(
        (r) => r.path === "/api/database/update/transcript-speaker",
      ),
    );
  });

  test("a failing refinement job shows its reason", async () => {
    await bed.service.setDiarizeMode(
      "fail",
      "The audio is too noisy to separate speakers.",
    );
    await go(app, `#/recordings/${failingId}`);
    await app.waitFor(bodyHas("Refine Transcript"), 20000);
    await click(app, "button", "Refine Transcript");
    await app.waitFor(bodyHas("Refinement Failed"), 30000);
    assert.match(
      (await textOf(app, "[role=alertdialog]")) ?? "",
      /The audio is too noisy to separate speakers\./,
    );
    await click(app, "button", "OK");
    await bed.service.setDiarizeMode("complete");
  });

  test("a refinement the user walks away from is stored and acknowledged, and its result waits on return", async () => {
    await app.waitFor(
      "!document.querySelector('[data-testid=refine-banner]')",
      10000,
    );
    await click(app, "button", "Refine Transcript");
    await app.waitFor(
      "!!document.querySelector('[data-testid=refine-banner]')",
      10000,
    );
    await go(app, "#/history");
    await app.waitFor(
      "!document.querySelector('[data-testid=refine-banner]')",
      10000,
    );
    const deadline = Date.now() + 60000;
    for (;;) {
      const jobs = await bed.service.diarizeJobs();
      if (jobs.some((j) => j.recordingId === failingId && j.acknowledged))
        break;
      assert.ok(Date.now() < deadline, "the job was never acknowledged");
      await wait(200);
    }
    const stored = (await bed.service.recordings(EMAIL)).find(
      (r) => r.record.id === failingId,
    )!;
    assert.equal(
      (stored.transcript as Record<string, unknown>).is_refined,
      true,
    );
    await go(app, `#/recordings/${failingId}`);
    await app.waitFor(bodyHas("Transcript Refined Successfully"), 20000);
    await click(app, "button", "OK");
    await app.waitFor(bodyHas("Refined Transcript"), 20000);
  });

  test("regenerate the summary, then translate it", async () => {
    await go(app, `#/recordings/${frenchId}`);
    await app.waitFor(
      "!!document.querySelector('[data-testid=transcript-preview]')",
      20000,
    );
    await click(app, "button", "Regenerate Summary");
    await app.waitFor(
      "!!document.querySelector('[data-testid=summary-preview]')",
      20000,
    );
    const stored = (await bed.service.recordings(EMAIL)).find(
      (r) => r.record.id === frenchId,
    )!;
    const summary = stored.transcript.summary as string;
    assert.ok(summary.length > 0);
    assert.ok(
      ((await textOf(app, "[data-testid=summary-preview]")) ?? "").length > 0,
    );

    await app.run(
      "document.querySelector('[data-testid=summary-card] [aria-label=\"Translate to English\"]').click(); return null;",
    );
    await app.waitFor(
      "document.querySelector('[data-testid=summary-preview]').textContent.startsWith('[EN] ')",
      20000,
    );
    await app.waitFor(
      "document.querySelector('[data-testid=actions-card] [aria-label=\"Translate to English\"]') !== null",
    );
    const after = (await bed.service.recordings(EMAIL)).find(
      (r) => r.record.id === frenchId,
    )!;
    assert.equal(
      (after.transcript as Record<string, unknown>).summary_en,
      `[EN] ${summary}`,
    );
  });

  test("deleting the audio changes the card and removes refinement", async () => {
    await app.waitFor(
      "!!document.querySelector('[aria-label=\"Delete audio file\"]')",
      20000,
    );
    await click(app, "button", "Delete audio file");
    await app.waitFor(bodyHas("Delete Audio File?"));
    assert.ok(
      await app.run<boolean>(
        `return ${bodyHas("Refining the transcript re-processes the original audio")}`,
      ),
    );
    await click(app, "button", "Delete Audio");
    await app.waitFor(
      bodyHas("The audio recording has been permanently deleted."),
      15000,
    );
    assert.equal(
      await app.run<boolean>(
        "return !!document.querySelector('[data-testid=audio-total]')",
      ),
      false,
    );
    assert.equal(
      await app.run<boolean>(`return ${bodyHas("Refine Transcript")}`),
      false,
    );
  });

  test("deleting the recording asks first and removes its row", async () => {
    await click(app, "button", "Delete Recording");
    await app.waitFor(
      "!!document.querySelector('[role=dialog][aria-label=\"Delete Recording\"]')",
    );
    const message = await textOf(
      app,
      "[role=dialog][aria-label='Delete Recording'] p",
    );
    assert.equal(
      message,
      'Are you sure you want to delete "Réunion 0001"? This action cannot be undone.',
    );
    await click(app, "[role=dialog] button", "Delete");
    await app.waitFor("window.location.hash === '#/history'", 15000);
    await app.waitFor(
      "document.querySelectorAll('[data-testid=recording-row]').length > 0",
      20000,
    );
    await type(app, "input[aria-label='Search recordings']", "Réunion");
    await app.waitFor(bodyHas("No results found"));
    assert.equal(
      (await bed.service.recordings(EMAIL)).some(
        (r) => r.record.id === frenchId,
      ),
      false,
    );
  });
});
