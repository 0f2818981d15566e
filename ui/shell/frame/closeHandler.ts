import { getCurrentWindow } from "../../native/window";
import { quitApp } from "../floater/quitApp";

let installed = false;

/** Closing the main window runs the quit flow instead. */
export async function installCloseHandler(): Promise<void> {
  if (installed) return;
  installed = true;
  await getCurrentWindow().onCloseRequested((event) => {
    event.preventDefault();
    quitApp().catch((error: unknown) =>
      console.error("[close] quit failed:", error),
    );
  });
}
