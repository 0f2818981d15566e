import { openUrl } from "../../native/opener";

/** Pages never open windows of their own: a new-window request goes to the system browser. */
export function replaceWindowOpen(): void {
  window.open = (url?: string | URL): Window | null => {
    const address = url === undefined || url === null ? "" : String(url);
    if (address) {
      openUrl(address).catch((error: unknown) =>
        console.error("[opener] could not open link:", error),
      );
    }
    return null;
  };
}
