import {
  currentWindowLabel,
  getCurrentWindow,
  getWindow,
  type AppWindow,
} from "../../native/window";
import { FLOATER_WINDOW_LABEL, MAIN_WINDOW_LABEL } from "./windowLabels";

export const MINIMIZE_WAIT_CHECKS = 20;
export const MINIMIZE_WAIT_INTERVAL_MS = 100;

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

export function getFloaterWindow(): Promise<AppWindow | null> {
  return getWindow(FLOATER_WINDOW_LABEL);
}

function mainWindow(): Promise<AppWindow | null> {
  return currentWindowLabel() === MAIN_WINDOW_LABEL
    ? Promise.resolve(getCurrentWindow())
    : getWindow(MAIN_WINDOW_LABEL);
}

export async function showFloater(): Promise<void> {
  try {
    await (await getFloaterWindow())?.show();
  } catch (error) {
    console.error("[floater] show failed:", error);
  }
}

export async function hideFloater(): Promise<void> {
  try {
    await (await getFloaterWindow())?.hide();
  } catch (error) {
    console.error("[floater] hide failed:", error);
  }
}

export async function hideFloaterIfMainVisible(): Promise<void> {
  try {
    const main = await mainWindow();
    // A minimised main window counts as visible to the desktop, yet shows nothing: the floater
    // stays then, so a discard from the widget does not leave the user without either.
    if (main && (await main.isVisible()) && !(await main.isMinimized()))
      await (await getFloaterWindow())?.hide();
  } catch (error) {
    console.error("[floater] hideFloaterIfMainVisible failed:", error);
  }
}

/** Hides a visible floater, else shows and focuses it; failures reach the caller. */
export async function toggleFloater(): Promise<void> {
  const floater = await getFloaterWindow();
  if (!floater) return;
  if (await floater.isVisible()) {
    await floater.hide();
    return;
  }
  await floater.show();
  await floater.setFocus();
}

/**
 * Hands the screen over to the floater: the main window is hidden (not minimised, so the watcher
 * leaves the floater alone) only once the floater is confirmed visible. When hiding fails the
 * floater goes away again, so it never stays up over a main window that is still shown.
 */
export async function minimizeMainToFloater(): Promise<void> {
  let floater: AppWindow | null;
  try {
    floater = await getFloaterWindow();
    if (!floater) {
      console.warn(
        "[floater] minimizeMainToFloater: floater window not found — leaving main window open",
      );
      return;
    }
    await floater.show();
    await floater.setFocus();
    if (!(await floater.isVisible())) {
      console.warn(
        "[floater] minimizeMainToFloater: floater did not become visible — leaving main window open",
      );
      return;
    }
  } catch (error) {
    console.error(
      "[floater] minimizeMainToFloater: failed to show floater — leaving main window open:",
      error,
    );
    return;
  }
  try {
    await getCurrentWindow().hide();
  } catch (error) {
    console.error(
      "[floater] minimizeMainToFloater: hiding the main window failed — hiding the floater again:",
      error,
    );
    try {
      await floater.hide();
    } catch (hideError) {
      console.error("[floater] hide failed:", hideError);
    }
  }
}

/** Asks the window up to 20 times, 100 ms apart, whether it is minimised; never fails. */
export async function waitUntilMinimized(window: AppWindow): Promise<void> {
  for (let check = 0; check < MINIMIZE_WAIT_CHECKS; check += 1) {
    try {
      if (await window.isMinimized()) return;
    } catch {
      // asked again on the next check
    }
    if (check < MINIMIZE_WAIT_CHECKS - 1)
      await sleep(MINIMIZE_WAIT_INTERVAL_MS);
  }
}

/** The widget's maximise button: the main window comes back and the calling window hides. */
export async function restoreMainWindow(): Promise<void> {
  const main = await getWindow(MAIN_WINDOW_LABEL);
  if (main) {
    await main.unminimize();
    await main.show();
    await main.setFocus();
  }
  await getCurrentWindow().hide();
}
