import { openUrl } from "../../native/opener";
import { siteOrigin } from "../siteLinks";
import { isTrustedSiteAddress, redactToken } from "../trustedSite";

export const CONSOLE_OPEN_DEBOUNCE_MS = 5000;
const CONSOLE_SETTINGS_PATH = "/dashboard/settings";

let lastOpenAttemptAt = 0;
let autoOpenedForUserId: string | null = null;

/** The web console's storage settings page, signed in with the session token. */
export function siteConsoleUrl(
  token: string,
  consoleUrl: string | null | undefined,
  origin: string = siteOrigin,
): string {
  const trimmed = typeof consoleUrl === "string" ? consoleUrl.trim() : "";
  let base = trimmed || origin;
  if (base.endsWith("/")) base = base.slice(0, -1);
  return `${base}/login?token=${encodeURIComponent(token)}&next=${encodeURIComponent(CONSOLE_SETTINGS_PATH)}`;
}

export function isConsoleOpenRecent(now: number = Date.now()): boolean {
  return now - lastOpenAttemptAt < CONSOLE_OPEN_DEBOUNCE_MS;
}

export function wasConsoleAutoOpenedFor(
  userId: string | number | null | undefined,
): boolean {
  return (
    userId !== null &&
    userId !== undefined &&
    autoOpenedForUserId === String(userId)
  );
}

export function markConsoleAutoOpened(userId: string | number): void {
  autoOpenedForUserId = String(userId);
}

export type ConsoleOpenResult = "opened" | "already-open" | "failed";

/**
 * Opens the console in the system browser at most once per 5 s. The address carries the session
 * token, so it is opened only on the service's own HTTPS domain and never written to the log.
 */
export async function openEnterpriseConsole(
  token: string,
  consoleUrl: string | null | undefined,
): Promise<ConsoleOpenResult> {
  if (isConsoleOpenRecent()) return "already-open";
  lastOpenAttemptAt = Date.now();
  const address = siteConsoleUrl(token, consoleUrl);
  try {
    if (!isTrustedSiteAddress(address))
      throw new Error(
        "the console address is not on the service's own HTTPS domain",
      );
    await openUrl(address);
    return "opened";
  } catch (error) {
    lastOpenAttemptAt = 0;
    console.warn(
      "[EnterpriseStorageSetup] Could not open the Enterprise Console:",
      redactToken(String(error), token),
    );
    return "failed";
  }
}

export function resetConsoleOpenerForTest(): void {
  lastOpenAttemptAt = 0;
  autoOpenedForUserId = null;
}
