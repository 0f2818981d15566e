import type { IncomingHttpHeaders } from "node:http";
import type { JsonValue, Reply } from "./http";

export type Method = "GET" | "POST" | "PUT" | "PATCH" | "DELETE";

export interface RouteContext {
  method: string;
  /** Path below the router's mount point, e.g. "/database/login"; no query. */
  path: string;
  params: Record<string, string>;
  query: URLSearchParams;
  headers: IncomingHttpHeaders;
  /** The JSON body, read on first use (empty body = {}). */
  body(): Promise<JsonValue>;
  /** The raw body as text (for form posts of the stand-in's own pages). */
  text(): Promise<string>;
  /** The raw body as bytes, up to `limit` bytes (uploads); a body read once cannot be read again. */
  bytes(limit: number): Promise<Buffer>;
}

export type Handler = (ctx: RouteContext) => Reply | Promise<Reply>;

interface Route {
  method: Method;
  segments: string[];
  handler: Handler;
}

export type RouteMatch =
  | { kind: "found"; handler: Handler; params: Record<string, string> }
  | { kind: "wrong-method"; allowed: Method[] }
  | { kind: "none" };

/**
 * A small path router. Patterns are "/literal/:param/..." and match whole segments; a
 * parameter never matches an empty segment.
 */
export class Router {
  private readonly routes: Route[] = [];

  add(method: Method, pattern: string, handler: Handler): this {
    this.routes.push({ method, segments: splitPath(pattern), handler });
    return this;
  }

  get(pattern: string, handler: Handler): this {
    return this.add("GET", pattern, handler);
  }
  post(pattern: string, handler: Handler): this {
    return this.add("POST", pattern, handler);
  }
  put(pattern: string, handler: Handler): this {
    return this.add("PUT", pattern, handler);
  }
  patch(pattern: string, handler: Handler): this {
    return this.add("PATCH", pattern, handler);
  }
  delete(pattern: string, handler: Handler): this {
    return this.add("DELETE", pattern, handler);
  }

  match(method: string, path: string): RouteMatch {
    const segments = splitPath(path);
    const allowed: Method[] = [];
    for (const route of this.routes) {
      const params = matchSegments(route.segments, segments);
      if (!params) continue;
      if (route.method === method)
        return { kind: "found", handler: route.handler, params };
      allowed.push(route.method);
    }
    return allowed.length > 0
      ? { kind: "wrong-method", allowed }
      : { kind: "none" };
  }
}

export function splitPath(path: string): string[] {
  return path.split("/").filter((s) => s.length > 0);
}

/** Matches path segments against a pattern; "*" as the last pattern segment matches any rest. */
export function matchSegments(
  pattern: string[],
  segments: string[],
): Record<string, string> | null {
  const params: Record<string, string> = {};
  for (let i = 0; i < pattern.length; i++) {
    const p = pattern[i]!;
    if (p === "*" && i === pattern.length - 1) return params;
    const s = segments[i];
    if (s === undefined) return null;
    if (p.startsWith(":")) {
      let decoded: string;
      try {
        decoded = decodeURIComponent(s);
      } catch {
        return null;
      }
      params[p.slice(1)] = decoded;
    } else if (p !== s) {
      return null;
    }
  }
  return pattern.length === segments.length ? params : null;
}
