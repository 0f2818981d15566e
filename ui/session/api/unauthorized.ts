import { serviceSession } from "./serviceSession";

/**
 * A 401 ends the session it was answered for (the one whose token the call was sent with); a
 * session signed in since then is kept. A call sent with no token was made for no session: its
 * 401 ends nothing (a sign-in under way would otherwise be undone by it).
 */
export function signOutAfterUnauthorized(sentToken: string | null): void {
  if (sentToken === null) {
    console.info("[API] 401 answered for a call sent without a session");
    return;
  }
  const { token, signOut } = serviceSession();
  if (token() !== sentToken) {
    console.info(
      "[API] 401 answered for an earlier session; the current session stays signed in",
    );
    return;
  }
  void signOut().catch((error: unknown) =>
    console.error("[API] sign-out after 401 failed:", error),
  );
}
