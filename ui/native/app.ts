import { invoke } from "./invoke";

export interface WindowIcon {
  width: number;
  height: number;
  /** width × height RGBA pixels, 8 bits a channel. */
  rgba: Uint8Array;
}

export async function getName(): Promise<string> {
  return invoke<string>("plugin:app|name", {});
}

export async function getVersion(): Promise<string> {
  return invoke<string>("plugin:app|version", {});
}

export async function getIdentifier(): Promise<string> {
  return invoke<string>("plugin:app|identifier", {});
}

export async function getShellVersion(): Promise<string> {
  return invoke<string>("plugin:app|shell_version", {});
}

/** The application's default window icon, or null when it has none. */
export async function defaultWindowIcon(): Promise<WindowIcon | null> {
  const raw = await invoke<{
    width: number;
    height: number;
    rgba: number[];
  } | null>("plugin:app|default_window_icon", {});
  if (!raw) return null;
  return {
    width: raw.width,
    height: raw.height,
    rgba: Uint8Array.from(raw.rgba),
  };
}
