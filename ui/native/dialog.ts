import { invoke } from "./invoke";

// The desktop's file choosers and message boxes, modal to this page's window.

export interface DialogFilter {
  name: string;
  /** Extensions without the dot ("wav"), or "*". */
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  defaultPath?: string;
  directory?: boolean;
  multiple?: boolean;
  filters?: DialogFilter[];
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export type MessageKind = "info" | "warning" | "error";

export interface MessageOptions {
  title?: string;
  kind?: MessageKind;
  okLabel?: string;
}

/** The chosen path, the chosen paths with `multiple`, or null when the user cancelled. */
export async function open(
  options: OpenDialogOptions & { multiple: true },
): Promise<string[] | null>;
export async function open(options?: OpenDialogOptions): Promise<string | null>;
export async function open(
  options: OpenDialogOptions = {},
): Promise<string | string[] | null> {
  return invoke<string | string[] | null>("plugin:dialog|open", { options });
}

/** The path to save to, or null when the user cancelled. */
export async function save(
  options: SaveDialogOptions = {},
): Promise<string | null> {
  return invoke<string | null>("plugin:dialog|save", { options });
}

/** Shows a message and resolves when the user closes it. */
export async function message(
  text: string,
  options: MessageOptions = {},
): Promise<void> {
  await invoke("plugin:dialog|message", { message: text, ...options });
}
