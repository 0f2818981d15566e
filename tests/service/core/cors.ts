import type { IncomingHttpHeaders } from "node:http";

/** Origins of the program's pages: the shell's own scheme and the development server. */
export const DEFAULT_ALLOWED_ORIGINS: readonly string[] = [
  "app://localhost",
  "http://127.0.0.1:1420",
  "http://localhost:1420",
];

const ALLOWED_METHODS = "GET, POST, PUT, PATCH, DELETE, OPTIONS";
const ALLOWED_HEADERS = [
  "authorization",
  "content-type",
  "accept",
  "x-requested-with",
];
const PREFLIGHT_MAX_AGE_SECONDS = "600";

export class CorsPolicy {
  private readonly origins: Set<string>;

  constructor(origins: readonly string[] = DEFAULT_ALLOWED_ORIGINS) {
    this.origins = new Set(origins);
  }

  isAllowed(origin: string | undefined): origin is string {
    return origin !== undefined && this.origins.has(origin);
  }

  /** Headers added to every actual answer for an allowed origin (none for other origins). */
  answerHeaders(headers: IncomingHttpHeaders): Record<string, string> {
    const origin = headers.origin;
    if (!this.isAllowed(origin)) return { Vary: "Origin" };
    return {
      "Access-Control-Allow-Origin": origin,
      "Access-Control-Expose-Headers": "Content-Type, Content-Length",
      Vary: "Origin",
    };
  }

  /**
   * Answers a preflight: 204 with the grants when the origin is allowed and every requested
   * header is one the service accepts, 403 without any grant otherwise.
   */
  preflight(headers: IncomingHttpHeaders): {
    status: number;
    headers: Record<string, string>;
  } {
    const origin = headers.origin;
    const requested = String(headers["access-control-request-headers"] ?? "")
      .split(",")
      .map((h) => h.trim().toLowerCase())
      .filter((h) => h.length > 0);
    const headersOk = requested.every((h) => ALLOWED_HEADERS.includes(h));
    if (!this.isAllowed(origin) || !headersOk) {
      return { status: 403, headers: { Vary: "Origin" } };
    }
    return {
      status: 204,
      headers: {
        "Access-Control-Allow-Origin": origin,
        "Access-Control-Allow-Methods": ALLOWED_METHODS,
        "Access-Control-Allow-Headers": ALLOWED_HEADERS.join(", "),
        "Access-Control-Max-Age": PREFLIGHT_MAX_AGE_SECONDS,
        Vary: "Origin, Access-Control-Request-Headers",
      },
    };
  }
}
