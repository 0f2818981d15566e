import { getCurrentWindow } from "../../native/window";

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

export {
  hideFloater,
  hideFloaterIfMainVisible,
} from "../../common/windows/floaterWindow";
