import { invoke } from "./invoke";

// The user's and the application's folders, and path arithmetic, answered by the shell.

export type BaseDirectory =
  | "Audio"
  | "Cache"
  | "Config"
  | "Data"
  | "LocalData"
  | "Desktop"
  | "Document"
  | "Download"
  | "Font"
  | "Home"
  | "Picture"
  | "Public"
  | "Runtime"
  | "Template"
  | "Video"
  | "Resource"
  | "AppConfig"
  | "AppData"
  | "AppLocalData"
  | "AppCache"
  | "AppLog"
  | "Temp";

export async function resolveDirectory(
  directory: BaseDirectory,
): Promise<string> {
  return invoke<string>("plugin:path|resolve_directory", { directory });
}

export const homeDir = (): Promise<string> => resolveDirectory("Home");
export const downloadDir = (): Promise<string> => resolveDirectory("Download");
export const documentDir = (): Promise<string> => resolveDirectory("Document");
export const desktopDir = (): Promise<string> => resolveDirectory("Desktop");
export const audioDir = (): Promise<string> => resolveDirectory("Audio");
export const appDataDir = (): Promise<string> => resolveDirectory("AppData");
export const tempDir = (): Promise<string> => resolveDirectory("Temp");

export async function join(...paths: string[]): Promise<string> {
  return invoke<string>("plugin:path|join", { paths });
}

/** An absolute path: the parts from the right until one is absolute, then the working folder. */
export async function resolve(...paths: string[]): Promise<string> {
  return invoke<string>("plugin:path|resolve", { paths });
}

export async function dirname(path: string): Promise<string> {
  return invoke<string>("plugin:path|dirname", { path });
}

export async function basename(path: string, ext?: string): Promise<string> {
  return invoke<string>(
    "plugin:path|basename",
    ext === undefined ? { path } : { path, ext },
  );
}

export async function extname(path: string): Promise<string> {
  return invoke<string>("plugin:path|extname", { path });
}

export async function normalize(path: string): Promise<string> {
  return invoke<string>("plugin:path|normalize", { path });
}

export async function isAbsolute(path: string): Promise<boolean> {
  return invoke<boolean>("plugin:path|is_absolute", { path });
}
