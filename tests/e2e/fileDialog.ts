// Answers the shell's real GTK file chooser the way a person would: wait for its window, type the
// path into its location field and press Enter. Needs the window manager of the test environment.
import { execFile } from "node:child_process";
import { promisify } from "node:util";

const run = promisify(execFile);

export async function answerFileDialog(
  title: string,
  path: string,
  timeoutMs = 15000,
): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  let window = "";
  while (!window) {
    try {
      const { stdout } = await run("xdotool", [
        "search",
        "--onlyvisible",
        "--name",
        `^${title}$`,
      ]);
      window = stdout.trim().split("\n")[0] ?? "";
    } catch {
      window = "";
    }
    if (!window) {
      if (Date.now() > deadline)
        throw new Error(`no "${title}" file dialog appeared`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  await run("xdotool", ["windowactivate", "--sync", window]);
  await run("xdotool", ["key", "--window", window, "ctrl+l"]);
  await run("xdotool", ["type", "--window", window, "--delay", "5", path]);
  await run("xdotool", ["key", "--window", window, "Return"]);
}
