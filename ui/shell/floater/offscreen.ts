import {
  getCurrentWindow,
  type Monitor,
  type PhysicalPosition,
} from "../../native/window";
import {
  getFloaterWindow,
  waitUntilMinimized,
} from "../../common/windows/floaterWindow";
import { setOffscreenInProgress } from "./offscreenFlag";

/** How far right of the rightmost monitor the main window is parked, in logical pixels. */
export const PARKING_OFFSET = 1000;

/** The right edge of the desktop in logical pixels: the largest monitor right edge, at least 0. */
export function desktopRightEdge(monitors: readonly Monitor[]): number {
  let edge = 0;
  for (const m of monitors) {
    const scale = m.scaleFactor > 0 ? m.scaleFactor : 1;
    edge = Math.max(edge, (m.position.x + m.size.width) / scale);
  }
  return edge;
}

export interface OffscreenOptions {
  /**
   * Asked once the action has ended: yes brings the main window back on screen, shown and
   * focused, instead of putting it back as it was (the action has something to show the user).
   */
  bringBack?: () => boolean;
}

/**
 * Runs `action` with a minimised or hidden main window parked off-screen and shown, then puts
 * it back as it was (or on screen when the floater went away meanwhile, or `bringBack` says so).
 */
export async function runWithMainOffscreen<T>(
  action: () => Promise<T>,
  options: OffscreenOptions = {},
): Promise<T> {
  const main = getCurrentWindow();
  let parkedAt: PhysicalPosition | null = null;
  let wasMinimized = false;
  try {
    wasMinimized = await main.isMinimized();
    if (wasMinimized || !(await main.isVisible())) {
      setOffscreenInProgress(true);
      const before = await main.outerPosition();
      const scale = (await main.scaleFactor()) || 1;
      const edge = desktopRightEdge(await main.availableMonitors());
      await main.setPosition({
        type: "Logical",
        x: edge + PARKING_OFFSET,
        y: before.y / scale,
      });
      parkedAt = before;
      if (wasMinimized) await main.unminimize();
      await main.show();
      await (await getFloaterWindow())?.setFocus();
    }
  } catch (error) {
    console.error(
      "[floater] runWithMainOffscreen: parking main window failed:",
      error,
    );
  }
  try {
    return await action();
  } finally {
    if (parkedAt) {
      const back = { type: "Physical" as const, x: parkedAt.x, y: parkedAt.y };
      try {
        const floater = await getFloaterWindow();
        const floaterVisible = floater ? await floater.isVisible() : false;
        if (!floaterVisible || options.bringBack?.()) {
          await main.setPosition(back);
          await main.show();
          await main.setFocus();
        } else if (wasMinimized) {
          // Taken down, put back and minimised while unmapped, then mapped minimised: the window
          // manager never takes over a window that sits off every monitor, which it may place
          // on screen instead of keeping it minimised.
          await main.hide();
          await main.setPosition(back);
          await main.minimize();
          await main.show();
          await waitUntilMinimized(main);
        } else {
          await main.hide();
          await main.setPosition(back);
        }
      } catch (error) {
        console.error(
          "[floater] runWithMainOffscreen: restoring main window failed:",
          error,
        );
      }
    }
    setOffscreenInProgress(false);
  }
}
