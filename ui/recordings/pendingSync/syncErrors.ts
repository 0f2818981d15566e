import axios from "axios";
import { isRecord, textField } from "../../session/api/apiErrorBody";
import { PreRecordedHttpError } from "../../session/api/preRecordedHttpError";
import { SessionEndedError } from "../../session/api/boundSession";
import { showAlert } from "../../common/alerts/alertStore";

/** The entry can never succeed. */
export class PermanentSyncError extends Error {
  constructor(
    message = "The recording's audio file is no longer on this computer.",
  ) {
    super(message);
    this.name = "PermanentSyncError";
  }
}

export function isStorageFullRefusal(error: unknown): boolean {
  return (
    error instanceof PreRecordedHttpError &&
    error.status === 402 &&
    error.errorCode === "STORAGE_LIMIT_REACHED"
  );
}

/** A refusal's text: the service's own words where it gave them. */
export function syncErrorText(error: unknown): string {
  if (error instanceof PreRecordedHttpError)
    return error.details ? error.details : error.message;
  if (axios.isAxiosError(error) && error.response) {
    const body: unknown = error.response.data;
    if (isRecord(body)) {
      const nested = isRecord(body.data) ? textField(body.data.details) : null;
      const text = nested || textField(body.details) || textField(body.message);
      if (text) return text;
    }
  }
  if (error instanceof Error) return error.message;
  return String(error);
}

/**
 * An answer that says the service cannot take a request now (a server error with any body, a
 * gateway's page included, a timeout or a rate limit), not that it refuses this one.
 */
function isBusyStatus(status: number): boolean {
  return status >= 500 || status === 408 || status === 429;
}

/** The status the service answered with, or null when no answer came. */
function answeredStatus(error: unknown): number | null {
  if (axios.isAxiosError(error)) return error.response?.status ?? null;
  if (error instanceof PreRecordedHttpError) return error.status;
  return null;
}

/** The service answered, but only that it cannot take the request now. */
export function isBusyAnswer(error: unknown): boolean {
  const status = answeredStatus(error);
  return status !== null && isBusyStatus(status);
}

/** Whether the service answered with its verdict on the request (not only that it is busy). */
export function serviceAnswered(error: unknown): boolean {
  const status = answeredStatus(error);
  return status !== null && !isBusyStatus(status);
}

/**
 * The service could not be reached, or cannot take the request now (a busy answer): no answer,
 * or a failure that is not the service's verdict. Any other answered failure of the service
 * client or of an upload is the service's verdict; an entry that can never succeed, or whose
 * session ended before it could be sent, is not a matter of reaching the service either.
 */
export function isServiceUnreachable(error: unknown): boolean {
  if (axios.isAxiosError(error) || error instanceof PreRecordedHttpError)
    return !serviceAnswered(error);
  return !(
    error instanceof PermanentSyncError || error instanceof SessionEndedError
  );
}

/**
 * The service answered that the session is not valid (401), or the session the work was started
 * for ended before it went out: the recording is not refused, it waits until its user signs in
 * again.
 */
export function needsSignIn(error: unknown): boolean {
  if (error instanceof SessionEndedError) return true;
  if (axios.isAxiosError(error)) return error.response?.status === 401;
  return error instanceof PreRecordedHttpError && error.status === 401;
}

/** "Saved on this device" with the service's text; the storage-full alert speaks for itself. */
export function showSavedOnDeviceNotice(error: unknown): void {
  if (isStorageFullRefusal(error)) return;
  showAlert({
    type: "info",
    title: "Saved on this device",
    message: syncErrorText(error),
    buttons: [{ label: "OK", style: "primary" }],
  });
}
