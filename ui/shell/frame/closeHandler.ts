import { invoke } from "../../native/invoke";
import { getCurrentWindow } from "../../native/window";
import { quitApp } from "../floater/quitApp";

let installed = false;
let released = false;
let release: (() => void) | null = null;

/** Closing the main window runs the quit flow instead. */
export async function installCloseHandler(): Promise<void> {
  if (installed || released) return;
  installed = true;
  release = await getCurrentWindow().onCloseRequested((event) => {
    event.preventDefault();
    quitApp().catch((error: unknown) =>
      console.error("[close] quit failed:", error),
    );
  });
  if (released) void releaseCloseHandler();
}

/** Takes the handler away again, so the shell's own close plumbing can be tested under automation. */
export async function releaseCloseHandler(): Promise<void> {
  released = true;
  release?.();
  release = null;
  // Settled before it answers, so a listener the caller adds next is not undone by it.
  await invoke("plugin:event|unlisten", {
    event: "window://close-requested",
  }).catch(() => undefined);
}
