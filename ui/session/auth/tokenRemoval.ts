import { credentialStore } from "../../native/credentialStore";
import { settingsStore } from "../../native/store";
import { showAlert } from "../../common/alerts/alertStore";

/**
 * Set in the settings file when a sign-out could not delete the session token from the system
 * keyring. While it is set the token there signs nobody in; the program deletes it again at every
 * start, and a new sign-in clears the mark.
 */
export const SIGNED_OUT_KEY = "signedOut";

export const TOKEN_DELETE_ATTEMPTS = 3;

/** Deletes the stored token, trying again after a failure; the last failure is passed on. */
export async function deleteStoredToken(): Promise<void> {
  let failure: unknown;
  for (let attempt = 1; attempt <= TOKEN_DELETE_ATTEMPTS; attempt++) {
    try {
      await credentialStore.delete();
      return;
    } catch (error) {
      failure = error;
      console.warn(
        `[auth] deleting the stored session token failed (attempt ${attempt} of ${TOKEN_DELETE_ATTEMPTS}):`,
        error,
      );
    }
  }
  throw failure;
}

/** True when a sign-out left a token behind that must not be used. */
export async function isMarkedSignedOut(): Promise<boolean> {
  return (await settingsStore.get<unknown>(SIGNED_OUT_KEY)) === true;
}

/**
 * After the token could not be deleted: keeps it from signing anyone in at the next start and tells
 * the user what happened.
 */
export async function markSignedOut(failure: unknown): Promise<void> {
  let marked = true;
  try {
    await settingsStore.set(SIGNED_OUT_KEY, true);
  } catch (error) {
    marked = false;
    console.error("[auth] could not mark the session as signed out:", error);
  }
  const reason = failure instanceof Error ? failure.message : String(failure);
  showAlert({
    type: "error",
    title: "Sign-Out Incomplete",
    message: marked
      ? `You are signed out, but your session could not be removed from the system keyring (${reason}). TavroNotes will not use it again and removes it at its next start.`
      : `You are signed out in this window, but your session could not be removed from the system keyring (${reason}) and may sign you in again when TavroNotes starts. Unlock the keyring and sign out again.`,
    buttons: [{ label: "OK", style: "primary" }],
  });
}
