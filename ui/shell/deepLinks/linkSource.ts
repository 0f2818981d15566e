import { getCurrent, onOpenUrl } from "../../native/deepLink";

/** Handles the links that opened the program, then every later opening with links. */
export async function followLinks(
  handle: (urls: string[]) => void,
): Promise<void> {
  const current = await getCurrent();
  if (current && current.length > 0) handle(current);
  await onOpenUrl(handle);
}
