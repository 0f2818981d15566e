import { getCurrentWindow } from "../../native/window";
import { hideFloater, showFloater } from "../../common/windows/floaterWindow";
import { isOffscreenInProgress } from "./offscreenFlag";

export const FOCUS_RECHECK_DELAYS_MS = [400, 1000] as const;

let watcherInstalled = false;
let shownForMinimize = false;

/** One look at the main window: show the floater when it got minimised, hide it when restored. */
export async function checkMainMinimized(
  condition: () => boolean,
): Promise<void> {
  if (!condition() || isOffscreenInProgress()) return;
  try {
    const minimized = await getCurrentWindow().isMinimized();
    if (minimized && !shownForMinimize) {
      shownForMinimize = true;
      await showFloater();
    } else if (!minimized && shownForMinimize) {
      shownForMinimize = false;
      await hideFloater();
    }
  } catch (error) {
    console.error("[floater] minimize-to-floater check failed:", error);
  }
}

/**
 * Shows the floater while the calling (main) window is minimised and `condition` holds. It only
 * hides a floater it showed itself.
 */
export async function watchMainMinimize(
  condition: () => boolean,
): Promise<void> {
  if (watcherInstalled) return;
  watcherInstalled = true;
  const check = () => void checkMainMinimized(condition);
  const main = getCurrentWindow();
  document.addEventListener("visibilitychange", check);
  await main.onResized(check);
  await main.onFocusChanged(() => {
    check();
    for (const delay of FOCUS_RECHECK_DELAYS_MS) setTimeout(check, delay);
  });
  // The shell tells minimise and restore apart from other state changes; both are checks too.
  await main.onMinimizedChanged(check);
}

export function resetMinimizeWatcherForTest(): void {
  watcherInstalled = false;
  shownForMinimize = false;
}
