// Saving a long recording from the dialog: time until its audio is durable on disk and queued,
// and the web process's peak memory growth meanwhile, for 60 minutes and 3 hours.
import { readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { PagesTestBed } from "../../tests/e2e/pagesSupport";
import { SEED_EMAILS } from "../../tests/service/state/seeds";
import { commOf, descendants } from "./threadCpu";

const USER_ID = "1";

function rssKiB(pid: number): number {
  try {
    const text = readFileSync(`/proc/${pid}/status`, "utf8");
    return Number(/^VmRSS:\s+(\d+)/m.exec(text)?.[1] ?? 0);
  } catch {
    return 0;
  }
}

export async function measureSaves(minutesList = [60, 180]): Promise<void> {
  const bed = new PagesTestBed();
  await bed.useStandIn();
  const app = await bed.startApp();
  try {
    await bed.storeSessionAndReload(app, SEED_EMAILS.individual);
    await app.waitFor("window.__tnSaving", 20000);
    await app.driver.manage().setTimeouts({ script: 600000 });
    const driver = (app as unknown as { driverProcess: { pid: number } })
      .driverProcess.pid;
    const web = descendants(driver).find((pid) =>
      commOf(pid).startsWith("WebKitWebProces"),
    );
    // The service keeps the registration waiting: the figure is the disk step alone.
    await bed.service.addFaultRule({ path: "/database/upload", hang: true });
    for (const minutes of minutesList) {
      const id = await app.run<string>(
        "return window.__tnSaving.reviewPattern(arguments[0], 7, [])",
        minutes * 60 * 16000,
      );
      await new Promise((r) => setTimeout(r, 2000));
      const baseline = web ? rssKiB(web) : 0;
      let peak = baseline;
      const sampler = setInterval(() => {
        if (web) peak = Math.max(peak, rssKiB(web));
      }, 20);
      const ms = await app.run<number>(
        `
        const t0 = performance.now();
        window.__tnSaving.saveInBackground(arguments[0]);
        while (window.__tnSaving.status() !== "idle") await new Promise((r) => setTimeout(r, 5));
        return performance.now() - t0;`,
        `${minutes} minutes`,
      );
      clearInterval(sampler);
      const root = await app.run<string>(
        "return await window.__tnSaving.root(arguments[0])",
        USER_ID,
      );
      const wav = join(root, id, "recording.wav");
      const size = statSync(wav).size;
      console.log(
        `save of a ${minutes}-minute recording (${(size / 1e6).toFixed(1)} MB WAV) until durable on disk and queued: ${(ms / 1000).toFixed(2)} s; web process peak RSS growth ${((peak - baseline) / 1024).toFixed(0)} MiB = ${(((peak - baseline) * 1024) / size).toFixed(2)}× the WAV (baseline ${(baseline / 1024).toFixed(0)} MiB)`,
      );
    }
    await bed.service.clearFaults();
  } finally {
    await bed.finish(app);
    await bed.close();
  }
}
