import { invoke } from "./invoke";

/** Ends the program with `code` after the shell's exit handling; resolves only if that fails. */
export async function exit(code = 0): Promise<void> {
  await invoke("plugin:process|exit", { code });
}

/** Starts the program again with its original arguments. */
export async function relaunch(): Promise<void> {
  await invoke("plugin:process|restart", {});
}
