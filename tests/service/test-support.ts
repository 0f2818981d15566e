// Shared helpers of the stand-in's own tests: an in-process stand-in per test and plain calls.
import { afterEach, beforeEach } from "vitest";
import { startStandIn, type StandIn, type StandInOptions } from "./app";
import { StandInClient } from "./client";

export interface CallOptions {
  token?: string;
  body?: unknown;
  origin?: string;
  headers?: Record<string, string>;
  signal?: AbortSignal;
}

export interface CallResult {
  status: number;
  body: unknown;
  headers: Headers;
}

export interface Harness {
  standIn: StandIn;
  control: StandInClient;
  /** Calls `origin + path` (use "/api/..." for service calls). */
  call(
    method: string,
    path: string,
    options?: CallOptions,
  ): Promise<CallResult>;
  /** Signs an existing account in through the e-mailed code; answers the token and the user. */
  signIn(
    email: string,
  ): Promise<{ token: string; user: Record<string, unknown> }>;
}

/** Starts a fresh stand-in before each test of the file and closes it after. */
export function useStandIn(options: StandInOptions = {}): () => Harness {
  let harness: Harness | undefined;
  beforeEach(async () => {
    const standIn = await startStandIn(options);
    const control = new StandInClient(standIn.origin);
    const call = async (
      method: string,
      path: string,
      o: CallOptions = {},
    ): Promise<CallResult> => {
      const headers: Record<string, string> = { ...(o.headers ?? {}) };
      if (o.token) headers.Authorization = `Bearer ${o.token}`;
      if (o.origin) headers.Origin = o.origin;
      if (o.body !== undefined) headers["Content-Type"] ??= "application/json";
      const res = await fetch(`${standIn.origin}${path}`, {
        method,
        headers,
        body:
          o.body === undefined
            ? undefined
            : typeof o.body === "string"
              ? o.body
              : JSON.stringify(o.body),
        signal: o.signal,
      });
      const text = await res.text();
      let body: unknown = text;
      try {
        body = text === "" ? null : JSON.parse(text);
      } catch {
        // not JSON: keep the text
      }
      return { status: res.status, body, headers: res.headers };
    };
    const signIn = async (
      email: string,
    ): Promise<{ token: string; user: Record<string, unknown> }> => {
      const sent = await call("POST", "/api/database/login", {
        body: { email },
      });
      if (sent.status !== 200) throw new Error(`login failed: ${sent.status}`);
      const code = await control.waitForCode(email, { purpose: "login" });
      const verified = await call("POST", "/api/auth/verify-otp", {
        body: { email, otp_code: code, purpose: "login" },
      });
      if (verified.status !== 200)
        throw new Error(`verify failed: ${verified.status}`);
      return {
        token: text(verified.body, "data", "token"),
        user: dig(verified.body, "data", "user") as Record<string, unknown>,
      };
    };
    harness = { standIn, control, call, signIn };
  });
  afterEach(async () => {
    await harness?.standIn.close();
    harness = undefined;
  });
  return () => {
    if (!harness)
      throw new Error("the stand-in is only available inside a test");
    return harness;
  };
}

/** The value at a key path of a parsed answer, or undefined. */
export function dig(value: unknown, ...keys: string[]): unknown {
  let current = value;
  for (const key of keys) {
    if (typeof current !== "object" || current === null) return undefined;
    current = (current as Record<string, unknown>)[key];
  }
  return current;
}

/** A text at a key path; throws when it is not text. */
export function text(value: unknown, ...keys: string[]): string {
  const found = dig(value, ...keys);
  if (typeof found !== "string")
    throw new Error(
      `expected text at ${keys.join(".")}, got ${JSON.stringify(found)}`,
    );
  return found;
}

/** The claims part of a JWT-shaped token, decoded without checking. */
export function claimsOf(token: string): Record<string, unknown> {
  const part = token.split(".")[1];
  if (part === undefined) throw new Error("token has no claims part");
  return JSON.parse(Buffer.from(part, "base64url").toString("utf8")) as Record<
    string,
    unknown
  >;
}
