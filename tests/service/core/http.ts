import type { IncomingMessage, ServerResponse } from "node:http";

/** The largest JSON body the stand-in reads; anything bigger is refused with 413. */
export const MAX_JSON_BODY_BYTES = 1024 * 1024;

export type JsonValue =
  | null
  | boolean
  | number
  | string
  | JsonValue[]
  | { [key: string]: JsonValue | undefined };

export type JsonObject = { [key: string]: JsonValue | undefined };

/** What a route handler answers. `hold` keeps the connection open without answering. */
export type Reply =
  | {
      kind: "json";
      status: number;
      body: JsonValue;
      headers?: Record<string, string>;
    }
  | {
      kind: "html";
      status: number;
      html: string;
      headers?: Record<string, string>;
    }
  | { kind: "empty"; status: number; headers?: Record<string, string> }
  | {
      kind: "bytes";
      status: number;
      bytes: Buffer;
      contentType: string;
      headers?: Record<string, string>;
    }
  | { kind: "hold" };

/** The envelope every successful service answer uses. */
export function ok(data: JsonValue, status = 200): Reply {
  return { kind: "json", status, body: { data } };
}

export interface ErrorSpec {
  status: number;
  errorCode: string;
  message: string;
  /** Short text the sign-in screens show in place of the mapped text; left out unless given. */
  details?: string;
  /** Further fields merged into the error's `data` object. */
  extra?: JsonObject;
}

/**
 * The shape of a refused answer: a top-level `message`, and `data` with `error_code` (and
 * `details` only when a caller gives one, because a short `details` overrides the screens' texts).
 */
export function errorBody(spec: Omit<ErrorSpec, "status">): JsonObject {
  const data: JsonObject = {
    error_code: spec.errorCode,
    ...(spec.extra ?? {}),
  };
  if (spec.details !== undefined) data.details = spec.details;
  return { success: false, message: spec.message, data };
}

export function fail(spec: ErrorSpec): Reply {
  return { kind: "json", status: spec.status, body: errorBody(spec) };
}

/** Thrown by handlers and helpers; the router turns it into the refused answer. */
export class HttpError extends Error {
  constructor(readonly spec: ErrorSpec) {
    super(spec.message);
    this.name = "HttpError";
  }
}

export function badRequest(
  errorCode: string,
  message: string,
  details?: string,
): HttpError {
  return new HttpError({ status: 400, errorCode, message, details });
}

export function html(status: number, title: string, bodyHtml: string): Reply {
  const page = `<!doctype html><html><head><meta charset="utf-8"><title>${escapeHtml(title)}</title></head><body>${bodyHtml}</body></html>`;
  return { kind: "html", status, html: page };
}

export function escapeHtml(text: string): string {
  return text
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;")
    .replace(/'/g, "&#39;");
}

/** Reads the whole body as text, refusing more than `limit` bytes. */
export async function readBodyText(
  req: IncomingMessage,
  limit = MAX_JSON_BODY_BYTES,
): Promise<string> {
  return (await readBodyBytes(req, limit)).toString("utf8");
}

/** Reads the whole body as bytes, refusing more than `limit` bytes. */
export async function readBodyBytes(
  req: IncomingMessage,
  limit: number,
): Promise<Buffer> {
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of req) {
    const buf =
      typeof chunk === "string" ? Buffer.from(chunk) : (chunk as Buffer);
    size += buf.length;
    if (size > limit) {
      throw new HttpError({
        status: 413,
        errorCode: "PAYLOAD_TOO_LARGE",
        message: "Request body is too large",
      });
    }
    chunks.push(buf);
  }
  return Buffer.concat(chunks);
}

/**
 * Parses a JSON request body. An empty body reads as an empty object (the pages send `{}` or
 * nothing for calls without arguments); a body that is not JSON is a 400.
 */
export function parseJsonBody(
  text: string,
  contentType: string | undefined,
): JsonValue {
  if (text.trim() === "") return {};
  const type = (contentType ?? "").split(";")[0]!.trim().toLowerCase();
  if (type !== "application/json" && type !== "") {
    throw new HttpError({
      status: 415,
      errorCode: "UNSUPPORTED_MEDIA_TYPE",
      message: "Request body must be JSON",
    });
  }
  try {
    return JSON.parse(text) as JsonValue;
  } catch {
    throw badRequest("INVALID_JSON", "Request body is not valid JSON");
  }
}

export function isJsonObject(value: unknown): value is JsonObject {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Reads an optional text field of a JSON object body. */
export function textField(body: JsonValue, key: string): string | undefined {
  if (!isJsonObject(body)) return undefined;
  const value = body[key];
  return typeof value === "string" ? value : undefined;
}

export function writeReply(
  res: ServerResponse,
  reply: Exclude<Reply, { kind: "hold" }>,
  extraHeaders: Record<string, string>,
): void {
  const headers: Record<string, string> = {
    ...extraHeaders,
    ...(reply.headers ?? {}),
    "Cache-Control": "no-store",
  };
  if (reply.kind === "json") {
    const payload = JSON.stringify(reply.body);
    res.writeHead(reply.status, {
      ...headers,
      "Content-Type": "application/json; charset=utf-8",
      "Content-Length": Buffer.byteLength(payload),
    });
    res.end(payload);
  } else if (reply.kind === "html") {
    res.writeHead(reply.status, {
      ...headers,
      "Content-Type": "text/html; charset=utf-8",
      "Content-Length": Buffer.byteLength(reply.html),
      "Content-Security-Policy":
        "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'",
    });
    res.end(reply.html);
  } else if (reply.kind === "bytes") {
    res.writeHead(reply.status, {
      ...headers,
      "Content-Type": reply.contentType,
      "Content-Length": reply.bytes.length,
    });
    res.end(reply.bytes);
  } else {
    res.writeHead(reply.status, headers);
    res.end();
  }
}
