import { nativeFetch, type NativeFetchInit } from "../../native/http";
import {
  bindCurrentSession,
  isStillCurrent,
  requireCurrent,
  SessionEndedError,
  type BoundSession,
} from "./boundSession";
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
 * token of `bound` (by default the session signed in when the call starts; none sends no token).
 * A bound call goes out only while its session is still the current one, and a failed answer that
 * comes back after that session ended or changed is `SessionEndedError`, never the service's
 * verdict. As for a call of the service client, a 401 answered for the session's token ends that
 * session: otherwise a queued recording would be sent whole again on every retry, for as long as
 * the program stays open. Any other answer is handed back unread.
 */
export async function sessionUpload(
  url: string,
  init: NativeFetchInit & { headers?: Record<string, string> },
  bound: BoundSession | null = bindCurrentSession(),
): Promise<Response> {
  if (bound) requireCurrent(bound);
  const token = bound?.token ?? null;
  const response = await shellFetch(url, {
    ...init,
    headers: { ...bearerOf(token), ...init.headers },
  });
  const stillCurrent = bound === null || isStillCurrent(bound);
  if (response.status === 401) signOutAfterUnauthorized(token);
  if (!response.ok && !stillCurrent) throw new SessionEndedError();
  return response;
}
