import { nativeFetch, type NativeFetchInit } from "../../native/http";
import { serviceSession } from "./serviceSession";

/**
 * A request through the shell's native HTTP client, for multipart uploads and audio downloads.
 * It adds nothing: callers build the full URL and add `bearerHeaders()` where the service needs it.
 */
export function shellFetch(
  url: string,
  init: NativeFetchInit = {},
): Promise<Response> {
  return nativeFetch(url, init);
}

/** {"Authorization": "Bearer <token>"} while signed in, else no header. */
export function bearerHeaders(): Record<string, string> {
  const token = serviceSession().token();
  return token ? { Authorization: `Bearer ${token}` } : {};
}
