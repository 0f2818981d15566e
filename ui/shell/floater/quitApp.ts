import { exit } from "../../native/process";
import { getWindow } from "../../native/window";
import { hideFloater } from "./floaterWindow";
import { recordingBridge } from "./recordingBridge";
import { MAIN_WINDOW_LABEL } from "./windowLabels";

export const EXIT_SAVE_TIMEOUT_MS = 30_000;

/** Statuses in which the recording has not yet been written to disk. */
const NOT_ON_DISK: ReadonlySet<string> = new Set([
  "recording",
  "paused",
  "stopping",
  "reviewing",
]);

let exitWait: Promise<void> | null = null;

/**
 * Waits for the recorder's exit save, at most EXIT_SAVE_TIMEOUT_MS for what goes over the
 * network: when the cap is reached while the recording is still being captured, finished or
 * written, the wait goes on until it is on disk.
 */
async function waitForExitSave(): Promise<void> {
  const { recorder, store, diskWritesSettled } = recordingBridge();
  let saveDone = false;
  const save = recorder.saveForExit().finally(() => {
    saveDone = true;
  });
  let timer: ReturnType<typeof setTimeout> | undefined;
  const cap = new Promise<"cap">((resolve) => {
    timer = setTimeout(() => resolve("cap"), EXIT_SAVE_TIMEOUT_MS);
  });
  const first = await Promise.race([save.then(() => "saved" as const), cap]);
  clearTimeout(timer);
  if (first === "saved") return;
  console.warn(
    "[quit] the exit save is taking long; exiting once the recording is on disk",
  );
  while (!saveDone && NOT_ON_DISK.has(store.getState().status)) {
    await Promise.race([save, new Promise((r) => setTimeout(r, 200))]);
  }
  await diskWritesSettled();
}

/** The quit flow: main window forward while recording, the recording saved, then exit 0. */
export async function quitApp(): Promise<void> {
  const { store } = recordingBridge();
  if (store.getState().status !== "idle") {
    try {
      const main = await getWindow(MAIN_WINDOW_LABEL);
      if (main) {
        await main.unminimize();
        await main.show();
        await main.setFocus();
      }
    } catch (error) {
      console.error("[quit] bringing the main window forward failed:", error);
    }
    await hideFloater();
  }
  // A second quit joins the wait already running instead of saving the recording twice.
  exitWait ??= waitForExitSave();
  await exitWait;
  await exit(0);
}

export function resetQuitForTest(): void {
  exitWait = null;
}
