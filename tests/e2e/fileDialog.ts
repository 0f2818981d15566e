// Answers the shell's real GTK file chooser the way a person would: wait for its window, give it the
// focus, type the path into its location field and press Enter. Needs the window manager of the
// test environment. Keys go through XTEST to the focused window: GTK ignores synthetic key events
// sent to a window directly (xdotool's --window), so the dialog must hold the focus.
import { execFile } from "node:child_process";
import { promisify } from "node:util";

const run = promisify(execFile);

async function visibleWindow(title: string): Promise<string> {
  try {
    const { stdout } = await run("xdotool", [
      "search",
      "--onlyvisible",
      "--name",
      `^${title}$`,
    ]);
    return stdout.trim().split("\n")[0] ?? "";
  } catch {
    return "";
  }
}

async function focusedWindow(): Promise<string> {
  try {
    return (await run("xdotool", ["getwindowfocus"])).stdout.trim();
  } catch {
    return "";
  }
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/**
 * Types `path` into the chooser titled `title` ("Open", "Save" or the title the page gave) and
 * accepts it; resolves once the chooser has closed. In a save chooser the typed path replaces the
 * suggested name.
 */
export async function answerFileDialog(
  title: string,
  path: string,
  timeoutMs = 30000,
): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  let window = "";
  while (!(window = await visibleWindow(title))) {
    if (Date.now() > deadline)
      throw new Error(`no "${title}" file dialog appeared`);
    await sleep(100);
  }
  // A busy machine may drop a key; each attempt types the whole path again.
  for (;;) {
    await focus(window, title, deadline);
    await run("xdotool", ["key", "--clearmodifiers", "ctrl+l"]);
    await run("xdotool", ["key", "--clearmodifiers", "ctrl+a"]);
    await run("xdotool", ["type", "--clearmodifiers", "--delay", "5", path]);
    // The location field's completion may take the first Enter (to close its list).
    for (let press = 0; press < 2; press++) {
      await run("xdotool", ["key", "--clearmodifiers", "Return"]);
      const pressed = Date.now();
      while (Date.now() - pressed < 1500) {
        if (!(await visibleWindow(title))) return;
        await sleep(100);
      }
    }
    if (Date.now() > deadline)
      throw new Error(`the "${title}" file dialog did not accept ${path}`);
  }
}

/** Waits until the keyboard goes to the chooser: it maps before it takes the focus. */
async function focus(window: string, title: string, deadline: number) {
  while ((await focusedWindow()) !== window) {
    await run("xdotool", ["windowactivate", "--sync", window]).catch(
      () => undefined,
    );
    await run("xdotool", ["windowfocus", "--sync", window]).catch(
      () => undefined,
    );
    if ((await focusedWindow()) === window) break;
    if (Date.now() > deadline)
      throw new Error(`the "${title}" file dialog never took the focus`);
    await sleep(100);
  }
}
