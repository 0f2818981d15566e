import axios from "axios";
import { isRecord, textField } from "./apiErrorBody";

const API_KEY_PATTERN = /api key/i;

function serverText(body: unknown): string | null {
  if (!isRecord(body)) return null;
  const details = textField(body.details);
  if (details) return details;
  const message = textField(body.message);
  if (message) return message;
  return null;
}

/**
 * The sentence shown for a failure. A text mentioning an API key is never shown (that filter covers
 * every message, so server texts carried by other error types are caught too); an empty text or a
 * value that is no error gives the fallback.
 */
export function describeError(error: unknown, fallback: string): string {
  let text: string;
  if (axios.isAxiosError(error)) {
    text = serverText(error.response?.data) ?? error.message ?? "";
  } else if (error instanceof Error) {
    text = error.message;
  } else {
    return fallback;
  }
  if (!text || API_KEY_PATTERN.test(text)) return fallback;
  return text;
}

const DRIVE_NOT_CONNECTED = [
  "please connect your drive",
  "drive not connected",
  "cloud not connected",
];

export function driveErrorMessage(text: string): string {
  const lower = text.toLowerCase();
  return DRIVE_NOT_CONNECTED.some((needle) => lower.includes(needle))
    ? "Please connect your cloud drive to access this recording."
    : text;
}
