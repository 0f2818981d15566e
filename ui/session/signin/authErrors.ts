import axios from "axios";
import { isRecord, textField } from "../api/apiErrorBody";

export type AuthStep = "Login" | "Register" | "Verify OTP" | "Resend OTP";

export const AUTH_STEP_DEFAULTS: Readonly<Record<AuthStep, string>> = {
  Login: "We couldn't log you in. Please check your email and try again.",
  Register:
    "We couldn't create your account. Please check your details and try again.",
  "Verify OTP":
    "The verification code you entered is incorrect or has expired.",
  "Resend OTP":
    "We couldn't send a new code. Please wait a moment and try again.",
};

export const AUTH_ERROR_CODE_TEXTS: Readonly<Record<string, string>> = {
  RATE_LIMIT_EXCEEDED: "You've made too many requests. Please wait a moment.",
  NETWORK_ERROR: "Connection failed. Please check your internet and try again.",
  TIMEOUT: "The server is taking too long to respond. Please try again.",
  INTERNAL_SERVER_ERROR:
    "Our servers are having a momentary issue. Please try again later.",
  ACCOUNT_NOT_CREATED:
    "Email is not registered. Please register or login through a different account.",
};

export const SESSION_EXPIRED_TEXT =
  "Your session has expired. Please log in again.";
const DETAILS_MAX_LENGTH = 100;

/**
 * The code was accepted (and so spent), but this computer could not keep the session: the keyring
 * or the settings file refused the write. Not a wrong code.
 */
export function describeSignInSaveError(error: unknown): string {
  const reason =
    error instanceof Error ? error.message : error ? String(error) : "";
  return (
    "Your code was accepted, but this computer could not save your sign-in" +
    (reason ? ` (${reason})` : "") +
    ". Please go back and sign in again."
  );
}
const API_KEY_PATTERN = /api key/i;

/** A server text is shown only when it does not mention an API key. */
function safe(text: string, fallback: string): string {
  return API_KEY_PATTERN.test(text) ? fallback : text;
}

/** The sentence a sign-in screen shows for a failure of the given step. */
export function describeAuthError(step: AuthStep, error: unknown): string {
  const fallback = AUTH_STEP_DEFAULTS[step];
  if (axios.isAxiosError(error)) {
    const status = error.response?.status;
    const body: unknown = error.response?.data;
    const data = isRecord(body) && isRecord(body.data) ? body.data : null;
    const message =
      (isRecord(body) ? textField(body.message) : null) || error.message || "";
    const code = textField(data?.error_code);
    let text = fallback;
    if (status === 401) text = SESSION_EXPIRED_TEXT;
    else if (status === 429) text = AUTH_ERROR_CODE_TEXTS.RATE_LIMIT_EXCEEDED;
    else if (status === 403)
      text = message ? safe(message, fallback) : fallback;
    else if (status !== undefined && status >= 500)
      text = AUTH_ERROR_CODE_TEXTS.INTERNAL_SERVER_ERROR;
    else if (
      code &&
      Object.prototype.hasOwnProperty.call(AUTH_ERROR_CODE_TEXTS, code)
    )
      text = AUTH_ERROR_CODE_TEXTS[code];
    else if (/network error/i.test(message))
      text = AUTH_ERROR_CODE_TEXTS.NETWORK_ERROR;
    else if (/timeout/i.test(message) || error.code === "ETIMEDOUT") {
      text = AUTH_ERROR_CODE_TEXTS.TIMEOUT;
    }
    const details = textField(data?.details);
    if (step !== "Verify OTP" && details && details.length < DETAILS_MAX_LENGTH)
      text = safe(details, text);
    return text;
  }
  if (error instanceof Error && error.message)
    return safe(error.message, fallback);
  return fallback;
}
