// Whole-program figures of the recordings library: a list of 1,000 recordings (first rows drawn,
// scrolling to the end, memory of the page) and opening a 60-minute recording (~10,000 words).
// Run inside the test environment, with pages built for the stand-in's port:
//   bash tests/env/test-env.sh node --import tsx bench/library/library.bench.ts
import { execFileSync } from "node:child_process";
import { PagesTestBed } from "../../tests/e2e/pagesSupport";
import { SEED_EMAILS } from "../../tests/service/state/seeds";
import { descendants, pssMiB } from "../processTree";

const EMAIL = SEED_EMAILS.individual;
const ROWS = "[data-testid=recording-row]";

function stats(values: number[]): string {
  const s = [...values].sort((a, b) => a - b);
  const at = (q: number) =>
    s[Math.min(s.length - 1, Math.floor(q * s.length))]!;
  return `median ${at(0.5).toFixed(1)}  min ${s[0]!.toFixed(1)}  max ${s[s.length - 1]!.toFixed(1)}  (n=${s.length})`;
}

/** PSS in MiB of the program and every process under it (its web processes). */
function programPssMiB(): number {
  const program = Number(
    execFileSync("pgrep", ["-n", "-f", "build/tavronotes --automation"], {
      encoding: "utf8",
    }).trim(),
  );
  return pssMiB(descendants(program));
}

/** A transcript of 600 segments, about 10,000 words in all, over 60 minutes. */
function longTranscript(): unknown[] {
  const words =
    "we reviewed the quarterly numbers and agreed that the next release should focus on stability before adding any new features".split(
      " ",
    );
  return Array.from({ length: 600 }, (_, i) => [
    i * 6,
    i * 6 + 6,
    `Speaker ${(i % 3) + 1}`,
    `${words.join(" ")} (${i}).`,
  ]);
}

async function main(): Promise<void> {
  const bed = new PagesTestBed();
  await bed.useStandIn();
  await bed.service.seedRecordings(EMAIL, { count: 1000 });
  const longId = (
    await bed.service.seedRecordings(EMAIL, {
      count: 1,
      prefix: "All hands",
      record: { duration: 3600 },
      transcript: {
        segments: longTranscript(),
        summary: "## Summary\n- Stability first",
        action_items: ["Plan the release"],
      },
    })
  )[0]!;
  const app = await bed.startApp();
  try {
    await app.waitFor("window.location.hash === '#/login'", 20000);
    await bed.storeSessionAndReload(app, EMAIL);
    await app.waitFor("window.location.hash === '#/'", 20000);

    const firstRows: number[] = [];
    for (let i = 0; i < 5; i++) {
      // A fresh page each round, so the first page is read from the service every time.
      if (i > 0) {
        await app.driver.executeScript(
          "window.__tnBeforeReload = true; window.history.replaceState(null, '', '#/'); setTimeout(() => window.location.reload(), 50);",
        );
        await app.waitFor("!window.__tnBeforeReload", 20000);
        await app.waitFor(
          "window.__tnPages && window.__tnPages.session().hydrated",
          20000,
        );
      }
      firstRows.push(
        await app.run<number>(
          `const t0 = performance.now();
           window.location.hash = "#/history";
           for (;;) {
             await new Promise((r) => requestAnimationFrame(r));
             if (document.querySelectorAll("${ROWS}").length >= 20) return performance.now() - t0;
           }`,
        ),
      );
    }
    console.log(
      `list of 1,000: opening the screen to first 20 rows drawn (ms): ${stats(firstRows)}`,
    );

    const before = programPssMiB();
    // One page per call: WebDriver limits one script to 30 s.
    const scrollStart = Date.now();
    let rows = 0;
    let pagesLoaded = 1;
    const pageTimes: number[] = [];
    for (;;) {
      const step = await app.run<{ ms: number; rows: number }>(
        `const t0 = performance.now();
         const rows = document.querySelectorAll("${ROWS}").length;
         if (rows >= 1001) return { ms: 0, rows };
         document.querySelector("[data-testid=list-end]").scrollIntoView();
         const deadline = performance.now() + 20000;
         while (document.querySelectorAll("${ROWS}").length === rows) {
           if (performance.now() > deadline) return { ms: -1, rows };
           await new Promise((r) => requestAnimationFrame(r));
         }
         return { ms: performance.now() - t0, rows: document.querySelectorAll("${ROWS}").length };`,
      );
      rows = step.rows;
      if (step.ms <= 0) break;
      pageTimes.push(step.ms);
      pagesLoaded += 1;
    }
    const scroll = { ms: Date.now() - scrollStart, rows };
    console.log(
      `list of 1,000: one more page drawn after reaching the end (ms): ${stats(pageTimes)} over ${pagesLoaded} pages`,
    );
    console.log(
      `list of 1,000: scrolling to the end, 50 pages (ms): ${scroll.ms.toFixed(0)} for ${scroll.rows} rows`,
    );
    await new Promise((r) => setTimeout(r, 2000));
    const after = programPssMiB();
    const heap = await app.run<number>(
      "return document.querySelectorAll('*').length",
    );
    console.log(
      `list of 1,000: program + web processes PSS (MiB): ${before.toFixed(1)} with 20 rows, ${after.toFixed(1)} with all rows (+${(after - before).toFixed(1)}); ${heap} elements in the page`,
    );

    const detail: number[] = [];
    const sheet: number[] = [];
    for (let i = 0; i < 5; i++) {
      await app.run("window.location.hash = '#/history'; return null;");
      detail.push(
        await app.run<number>(
          `const t0 = performance.now();
           window.location.hash = "#/recordings/${longId}";
           for (;;) {
             await new Promise((r) => requestAnimationFrame(r));
             if (document.querySelector("[data-testid=transcript-preview]")) return performance.now() - t0;
           }`,
        ),
      );
      sheet.push(
        await app.run<number>(
          `const t0 = performance.now();
           [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "View Full Transcript").click();
           for (;;) {
             await new Promise((r) => requestAnimationFrame(r));
             if (document.querySelectorAll("[data-testid=transcript-entry]").length >= 600) return performance.now() - t0;
           }`,
        ),
      );
    }
    console.log(
      `detail of a 60-minute recording (~10,000 words): opening to first draw of its cards (ms): ${stats(detail)}`,
    );
    console.log(
      `detail of a 60-minute recording: full transcript sheet drawn (ms): ${stats(sheet)}`,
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
