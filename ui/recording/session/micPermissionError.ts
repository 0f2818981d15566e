/** A start that failed because the microphone is refused; it sets the store's `micBlocked`. */
export class MicPermissionError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "MicPermissionError";
  }
}

export const MIC_BLOCKED_TEXT =
  "Microphone access is blocked. Allow microphone access for desktop apps, then try again.";
export const MIC_MISSING_TEXT =
  "No microphone was found. Connect one and try again.";

/** The start's own error for a failed microphone request, by the web view's error name. */
export function microphoneStartError(error: unknown): Error {
  const name =
    typeof error === "object" && error !== null && "name" in error
      ? String((error as { name: unknown }).name)
      : "";
  if (name === "NotFoundError" || name === "DevicesNotFoundError") {
    return new Error(MIC_MISSING_TEXT);
  }
  return new MicPermissionError(MIC_BLOCKED_TEXT);
}
