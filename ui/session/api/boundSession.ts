import { serviceSession } from "./serviceSession";

/**
 * The session a piece of work was started for (a queue run, a save). Every call that sends that
 * work's data goes with this session's token, and only while it is still the current session: a
 * sign-out or an account switch part-way through must never send one user's recording or photos
 * with another user's token, nor let an answer meant for the old session count as the service's
 * verdict.
 */
export interface BoundSession {
  readonly token: string;
}

/** The session signed in now; null while nobody is. */
export function bindCurrentSession(): BoundSession | null {
  const token = serviceSession().token();
  return token ? { token } : null;
}

/** Whether `bound` is still the session signed in, and not being signed out. */
export function isStillCurrent(bound: BoundSession): boolean {
  const session = serviceSession();
  return session.token() === bound.token && !session.signingOut();
}

/**
 * The session the work was started for ended or changed before a call could be made, or while
 * it was answered. Nothing was refused: what is left waits for that session's user.
 */
export class SessionEndedError extends Error {
  constructor() {
    super(
      "You were signed out before this could be sent — sign in again to send it.",
    );
    this.name = "SessionEndedError";
  }
}

/** Throws `SessionEndedError` unless `bound` is still the current session. */
export function requireCurrent(bound: BoundSession): void {
  if (!isStillCurrent(bound)) throw new SessionEndedError();
}
