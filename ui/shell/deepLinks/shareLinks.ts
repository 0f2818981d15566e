import { getCurrentWindow } from "../../native/window";
import { setRoute } from "../frame/setRoute";
import { followLinks } from "./linkSource";
import { shareTokenOf, sharedRoute } from "./linkPatterns";
import { rememberPendingShareToken } from "../../session/signin/pendingShareToken";

export { takePendingShareToken } from "../../session/signin/pendingShareToken";

let installed = false;

/** Opens the shared recording of a share link; a malformed escape ends the list's handling. */
export function handleShareLinks(urls: readonly string[]): void {
  let token: string | null = null;
  try {
    for (const url of urls) {
      token = shareTokenOf(url);
      if (token) break;
    }
  } catch (error) {
    console.warn("[deep-link] share link not decodable:", error);
    return;
  }
  if (!token) return;
  const main = getCurrentWindow();
  void main
    .show()
    .then(() => main.setFocus())
    .catch(() => undefined);
  rememberPendingShareToken(token);
  setRoute(sharedRoute(token));
}

export async function initShareLinks(): Promise<void> {
  if (installed) return;
  installed = true;
  await followLinks(handleShareLinks);
}
