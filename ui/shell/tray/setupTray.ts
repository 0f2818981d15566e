import { defaultWindowIcon } from "../../native/app";
import { listen } from "../../native/event";
import { AppImage } from "../../native/image";
import { Menu } from "../../native/menu";
import { TrayIcon } from "../../native/tray";
import { getCurrentWindow } from "../../native/window";
import { toggleFloater } from "../../common/windows/floaterWindow";
import { quitApp } from "../floater/quitApp";

export const TRAY_ID = "tavronotes";

/** "tray://click": one press or release of a mouse button on the tray icon. */
export interface TrayClickEvent {
  id: string;
  button: "Left" | "Middle" | "Right";
  buttonState: "Down" | "Up";
}

let installed = false;

function showMain(): void {
  const main = getCurrentWindow();
  void main
    .show()
    .then(() => main.setFocus())
    .catch((error: unknown) => console.error("[tray] show failed:", error));
}

/** A left click that goes up shows the main window; other clicks leave it to the menu. */
export function handleTrayClick(click: TrayClickEvent): void {
  if (click.button === "Left" && click.buttonState === "Up") showMain();
}

/** The tray icon with "Show", "Show/hide floating widget" and "Quit". Installed once. */
export async function setupTray(): Promise<void> {
  if (installed) return;
  installed = true;
  const menu = await Menu.new({
    items: [
      { id: "show", text: "Show", action: showMain },
      {
        id: "toggle-floater",
        text: "Show/hide floating widget",
        action: () => {
          toggleFloater().catch((error: unknown) =>
            console.error("[tray] toggling the floating widget failed:", error),
          );
        },
      },
      {
        id: "quit",
        text: "Quit",
        action: () => {
          quitApp().catch((error: unknown) =>
            console.error("[tray] quit failed:", error),
          );
        },
      },
    ],
  });
  const icon = await defaultWindowIcon();
  const image = icon
    ? await AppImage.new(icon.rgba, icon.width, icon.height)
    : null;
  await listen<TrayClickEvent>("tray://click", (event) => {
    if (event.payload?.id === TRAY_ID) handleTrayClick(event.payload);
  });
  // A reloaded page finds the icon of its earlier load, whose menu actions died with it.
  await TrayIcon.removeById(TRAY_ID);
  await TrayIcon.new({
    id: TRAY_ID,
    icon: image,
    menu,
    showMenuOnLeftClick: false,
  });
}
