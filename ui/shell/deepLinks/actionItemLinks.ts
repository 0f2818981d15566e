import { getCurrentWindow } from "../../native/window";
import { setRoute } from "../frame/setRoute";
import { followLinks } from "./linkSource";
import { actionItemsRoute, isActionItemsLink } from "./linkPatterns";

let installed = false;

/** Opens the action-items screen for the first action-items link of the list. */
export function handleActionItemLinks(urls: readonly string[]): void {
  const link = urls.find(isActionItemsLink);
  if (link === undefined) return;
  const main = getCurrentWindow();
  void main
    .unminimize()
    .then(() => main.show())
    .then(() => main.setFocus())
    .catch(() => undefined);
  setRoute(actionItemsRoute(link));
}

export async function initActionItemLinks(): Promise<void> {
  if (installed) return;
  installed = true;
  await followLinks(handleActionItemLinks);
}
