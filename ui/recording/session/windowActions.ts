import {
  currentWindowLabel,
  getCurrentWindow,
  getWindow,
} from "../../native/window";

/** Unminimises, shows and focuses the window this page runs in. */
export async function showAndFocusCurrentWindow(): Promise<void> {
  const window = getCurrentWindow();
  await window.unminimize();
  await window.show();
  await window.setFocus();
}

export async function currentWindowHiddenOrMinimized(): Promise<boolean> {
  const window = getCurrentWindow();
  return !(await window.isVisible()) || (await window.isMinimized());
}

export async function hideFloater(): Promise<void> {
  try {
    await (await getWindow("floater"))?.hide();
  } catch (error) {
    console.error("[floater] hide failed:", error);
  }
}

export async function hideFloaterIfMainVisible(): Promise<void> {
  try {
    const main =
      currentWindowLabel() === "main"
        ? getCurrentWindow()
        : await getWindow("main");
    if (main && (await main.isVisible()))
      await (await getWindow("floater"))?.hide();
  } catch (error) {
    console.error("[floater] hideFloaterIfMainVisible failed:", error);
  }
}
