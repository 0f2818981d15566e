import type { UserData } from "../auth/userData";

/**
 * What the service client reads of the signed-in session. The session store connects itself when it
 * loads, so the client needs no import of it; until then calls go out without a token.
 */
export interface ServiceSession {
  /** The token calls go out with; null while signed out. */
  token(): string | null;
  user(): UserData | null;
  /** True while a sign-out is ending the session (its token may still be set). */
  signingOut(): boolean;
  /** Ends the session: a 401 was answered for a call sent with its token. */
  signOut(): Promise<void>;
}

const noSession: ServiceSession = {
  token: () => null,
  user: () => null,
  signingOut: () => false,
  signOut: () => Promise.resolve(),
};

let connected: ServiceSession = noSession;

export function connectServiceSession(session: ServiceSession): void {
  connected = session;
}

export function serviceSession(): ServiceSession {
  return connected;
}
