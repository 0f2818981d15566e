import { listen, type UnlistenFn } from "./event";
import { invoke } from "./invoke";

export const DEEP_LINK_EVENT = "deep-link://new-url";

/** The links that opened the program (the latest ones), or null when it was opened without one. */
export async function getCurrent(): Promise<string[] | null> {
  const links = await invoke<string[] | null>(
    "plugin:deep-link|get_current",
    {},
  );
  return Array.isArray(links) ? links : null;
}

/** Calls `handler` with the list of links each time the program is opened with links. */
export async function onOpenUrl(
  handler: (urls: string[]) => void,
): Promise<UnlistenFn> {
  return listen<unknown>(DEEP_LINK_EVENT, (event) => {
    if (Array.isArray(event.payload)) {
      handler(event.payload.filter((u): u is string => typeof u === "string"));
    }
  });
}
