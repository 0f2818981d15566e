import { invoke } from "./invoke";

// Update checks (main window only). Without a configured update endpoint and key, `check` rejects
// with an error that says so.

export interface UpdateInfo {
  version: string;
  currentVersion: string;
  date?: string;
  body?: string;
}

/** The available update, or null when the program is up to date. */
export async function check(): Promise<UpdateInfo | null> {
  return invoke<UpdateInfo | null>("plugin:updater|check", {});
}

export async function downloadAndInstall(): Promise<void> {
  await invoke("plugin:updater|download_and_install", {});
}
