import { invoke } from "./invoke";

/** Opens the address in the system browser (or the scheme's handler). */
export async function openUrl(url: string): Promise<void> {
  await invoke("plugin:opener|open_url", { url });
}

/** Shows the file in the desktop's file manager. */
export async function revealItemInDir(path: string): Promise<void> {
  await invoke("plugin:opener|reveal_item_in_dir", { path });
}
