import { injected } from "./bridge";

export type WindowLabel = "main" | "floater" | string;

/** The label of the window this page runs in ("main" or "floater"). */
export function currentWindowLabel(): WindowLabel {
  return injected().label;
}
