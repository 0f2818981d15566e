import { exit } from "../../native/process";
import { getWindow } from "../../native/window";
import { hideFloater } from "../../common/windows/floaterWindow";
import { recordingBridge } from "../../recording/session/recordingBridge";
import { MAIN_WINDOW_LABEL } from "../../common/windows/windowLabels";

export const EXIT_SAVE_TIMEOUT_MS = 30_000;

let quitting: Promise<void> | null = null;

async function bringMainForward(): Promise<void> {
  const { store } = recordingBridge();
  if (store.getState().status === "idle") return;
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

/**
 * The quit flow: main window forward while recording, the recorder's exit save, then exit 0.
 * The recorder cuts its on-device work short at quit, so the recording is on disk and queued
 * within seconds; whatever is still running after EXIT_SAVE_TIMEOUT_MS (network steps) is left,
 * except a write to disk that has already begun.
 */
async function runQuit(): Promise<void> {
  const { recorder, diskWritesSettled } = recordingBridge();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const cap = new Promise<"cap">((resolve) => {
    timer = setTimeout(() => resolve("cap"), EXIT_SAVE_TIMEOUT_MS);
  });
  const flow = (async () => {
    await bringMainForward();
    await recorder.saveForExit();
    return "saved" as const;
  })();
  const first = await Promise.race([flow, cap]);
  clearTimeout(timer);
  if (first === "cap") {
    console.warn(
      "[quit] the exit save is taking long; exiting once the recording writes under way are on disk",
    );
    await diskWritesSettled();
  }
  await exit(0);
}

/** Every way of quitting runs this; a second quit joins the first (the bound is never extended). */
export function quitApp(): Promise<void> {
  quitting ??= runQuit();
  return quitting;
}

export function resetQuitForTest(): void {
  quitting = null;
}
