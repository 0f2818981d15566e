import { nativeFetch, type NativeFetchInit } from "../../native/http";
import { serviceSession } from "./serviceSession";
import { signOutAfterUnauthorized } from "./unauthorized";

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
  return bearerOf(serviceSession().token());
}

function bearerOf(token: string | null): Record<string, string> {
  return token ? { Authorization: `Bearer ${token}` } : {};
}

/**
 * An upload of the session's work (a recording, a photo) through the shell's fetch, sent with the
 * session's token. As for a call of the service client, a 401 answered for that token ends the
 * session: otherwise a queued recording would be sent whole again on every retry, for as long as
 * the program stays open. The answer is handed back unread.
 */
export async function sessionUpload(
  url: string,
  init: NativeFetchInit & { headers?: Record<string, string> },
): Promise<Response> {
  const token = serviceSession().token();
  const response = await shellFetch(url, {
    ...init,
    headers: { ...bearerOf(token), ...init.headers },
  });
  if (response.status === 401) signOutAfterUnauthorized(token);
  return response;
}
