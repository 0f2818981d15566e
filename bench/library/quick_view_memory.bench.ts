// Memory of the page after opening the quick view of a 60-minute recording kept on this computer
// (a 115 MB WAV) ten times, against the same page before the first open.
// Run inside the test environment, with pages built for the stand-in's port:
//   bash tests/env/test-env.sh node --import tsx bench/library/quick_view_memory.bench.ts
// TN_PROGRAM picks another build of the program to compare.
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { PagesTestBed, bodyHas, click } from "../../tests/e2e/pagesSupport";
import { SEED_EMAILS } from "../../tests/service/state/seeds";
import { silentWav } from "../../tests/service/library/seed";
import { descendants, pssMiB } from "../processTree";

const EMAIL = SEED_EMAILS.individual;
const USER_ID = "1";
const OPENS = 10;
const SECONDS = 3600;

/** PSS in MiB of the program's web processes (everything under it but itself). */
function webProcessesPssMiB(program: number): number {
  return pssMiB(descendants(program).slice(1));
}

const settle = () => new Promise((r) => setTimeout(r, 3000));

async function main(): Promise<void> {
  const bed = new PagesTestBed();
  await bed.useStandIn();
  const app = await bed.startApp();
  try {
    await app.waitFor("window.location.hash === '#/login'", 20000);
    const id = "long-local-1";
    const folder = join(app.home, "Downloads", "TavroNotes", USER_ID, id);
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, "recording.wav"), silentWav(16000 * SECONDS));
    writeFileSync(
      join(folder, "transcript.json"),
      JSON.stringify({
        segments: [[0, 5, "", "Good morning."]],
        summary: "Quarterly review",
        action_items: ["Plan the release"],
      }),
    );
    await bed.service.seedRecordings(EMAIL, {
      count: 1,
      prefix: "All hands",
      record: {
        id,
        duration: SECONDS,
        file_location: "local",
        file_url: join(folder, "recording.wav"),
        transcript_location: join(folder, "transcript.json"),
        target_cloud_provider: null,
        upload_locations: [],
      },
    });
    await bed.storeSessionAndReload(app, EMAIL);
    await app.waitFor("window.location.hash === '#/'", 20000);
    await app.run("window.location.hash = '#/history'; return null;");
    await app.waitFor(
      "document.querySelectorAll('[data-testid=recording-row]').length === 1",
      20000,
    );
    const program = Number(
      execFileSync("pgrep", ["-n", "-f", "tavronotes --automation"], {
        encoding: "utf8",
      }).trim(),
    );
    await settle();
    const before = webProcessesPssMiB(program);
    const afterEach: number[] = [];
    for (let i = 0; i < OPENS; i++) {
      await app.run(
        `document.querySelector('[data-testid=recording-row] [aria-label=More]').click(); return null;`,
      );
      await click(app, "[role=menuitem]", "Summary");
      await app.waitFor(bodyHas("Quarterly review"), 30000);
      // Shown from the cache on a second open, the content is read again behind it: give that read
      // time to end (a benchmark, not a test).
      await settle();
      await click(app, "button", "Close");
      await app.waitFor(
        "!document.querySelector('[data-testid=quick-view-backdrop]')",
      );
      afterEach.push(webProcessesPssMiB(program));
    }
    await settle();
    const after = webProcessesPssMiB(program);
    console.log(
      `quick view of a 60-minute local recording (115 MB WAV), opened ${OPENS} times: web processes PSS (MiB) ${before.toFixed(1)} before, ${after.toFixed(1)} after (+${(after - before).toFixed(1)})`,
    );
    console.log(
      `  after each open (MiB): ${afterEach.map((v) => v.toFixed(0)).join(" ")}`,
    );
  } finally {
    await bed.finish(app);
    await bed.close();
  }
}

void main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
