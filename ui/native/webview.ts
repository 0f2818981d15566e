import { invoke } from "./invoke";
import type { PhysicalPosition, PhysicalSize } from "./window";

export interface WebviewInfo {
  label: string;
  windowLabel: string;
}

/** The web views of the program: one per window, labelled like its window. */
export function getAllWebviews(): Promise<WebviewInfo[]> {
  return invoke<WebviewInfo[]>("plugin:webview|get_all_webviews", {});
}

export function webviewSize(label: string): Promise<PhysicalSize> {
  return invoke<PhysicalSize>("plugin:webview|webview_size", { label });
}

export function webviewPosition(label: string): Promise<PhysicalPosition> {
  return invoke<PhysicalPosition>("plugin:webview|webview_position", { label });
}
