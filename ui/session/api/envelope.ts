/** The service wraps answers as {data: …}: returns that "data" (even null), else the value itself. */
export function unwrapEnvelope<T = unknown>(value: unknown): T {
  if (
    typeof value === "object" &&
    value !== null &&
    !Array.isArray(value) &&
    "data" in value
  ) {
    return (value as { data: unknown }).data as T;
  }
  return value as T;
}
