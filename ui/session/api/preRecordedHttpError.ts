import { isRecord, textField } from "./apiErrorBody";

/** A refused upload through the native fetch (recording, attachment or imported file). */
export class PreRecordedHttpError extends Error {
  readonly status: number;
  readonly body: unknown;
  readonly errorCode: string | null;
  readonly details: string | null;
  readonly data: Record<string, unknown> | null;

  constructor(status: number, body: unknown) {
    super(PreRecordedHttpError.messageFor(status, body));
    this.name = "PreRecordedHttpError";
    this.status = status;
    this.body = body;
    const data = isRecord(body) && isRecord(body.data) ? body.data : null;
    this.errorCode = textField(data?.error_code);
    this.details = textField(data?.details);
    this.data = data;
  }

  private static messageFor(status: number, body: unknown): string {
    if (isRecord(body)) {
      // An empty text is taken as it is; only a missing or non-text value falls through.
      const details = textField(body.details);
      if (details !== null) return details;
      const message = textField(body.message);
      if (message !== null) return message;
    }
    return `Request failed (HTTP ${status})`;
  }
}
