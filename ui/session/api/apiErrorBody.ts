/** The fields of a refused answer's body that the pages read. */
export interface ApiErrorBody {
  details?: unknown;
  message?: unknown;
  data?: {
    error_code?: unknown;
    details?: unknown;
    contact_us_url?: unknown;
  } | null;
  extra?: { contact_us_url?: unknown } | null;
  contact_us_url?: unknown;
  error?: { message?: unknown } | null;
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function textField(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}
