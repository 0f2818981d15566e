import {
  badRequest,
  errorBody,
  isJsonObject,
  type ErrorSpec,
  type JsonObject,
  type JsonValue,
  type Reply,
} from "./http";
import { matchSegments, splitPath } from "./router";

/** Switches that act on every service call (every path under /api). */
export interface GlobalFaults {
  /** Every call answers 401. */
  unauthorized: boolean;
  /** Every call answers 402 with error code "STORAGE_LIMIT_REACHED". */
  storageFull: boolean;
  /** Every call answers this 5xx status, or null. */
  serverError: number | null;
  /** Every answer is held back this long. */
  delayMs: number;
  /** No call is answered; the connection stays open until the client gives up or a reset. */
  hang: boolean;
  /** Every connection is closed at once without an answer (a service that went away). */
  drop: boolean;
}

/** A switch for the calls of one endpoint (or a family of them, with a trailing "*"). */
export interface FaultRule {
  id: number;
  /** Upper-case method, or null for any. */
  method: string | null;
  /** Path below /api, e.g. "/auth/verify-otp" or "/auth/google/*"; ":name" matches one segment. */
  path: string;
  /** When set, the rule acts only on calls whose request body holds this text (one recording's id, say). */
  bodyIncludes: string | null;
  status: number | null;
  errorCode: string | null;
  message: string | null;
  details: string | null;
  /** Fields merged into the error's `data`. */
  data: JsonObject | null;
  /** A complete body that replaces the built one. */
  body: JsonValue | undefined;
  /** A body that is not JSON (a proxy's error page), answered as text/html. */
  text: string | null;
  delayMs: number;
  hang: boolean;
  drop: boolean;
  /** How many more calls the rule acts on; null = until removed. */
  remaining: number | null;
}

export interface FaultDecision {
  delayMs: number;
  action:
    | { kind: "answer"; reply: Reply }
    | { kind: "hang" }
    | { kind: "drop" }
    | { kind: "pass" };
}

interface ErrorPreset {
  status: number;
  message: string;
  details?: string;
  extra?: (ctx: PresetContext) => JsonObject;
}

export interface PresetContext {
  contactUrl: string | null;
  enterpriseMaxUsers: number;
}

/** Error codes the pages act on, with the answer the service gives for each. */
export const ERROR_PRESETS: Readonly<Record<string, ErrorPreset>> = {
  UNAUTHORIZED: {
    status: 401,
    message: "Your session has expired. Please log in again.",
  },
  STORAGE_LIMIT_REACHED: {
    status: 402,
    message: "Storage limit reached",
    extra: (ctx) => ({ contact_us_url: ctx.contactUrl }),
  },
  RATE_LIMIT_EXCEEDED: {
    status: 429,
    message: "Too many requests. Please wait a moment.",
  },
  FORBIDDEN: { status: 403, message: "You are not allowed to do this." },
  INTERNAL_SERVER_ERROR: { status: 500, message: "Internal server error" },
  ACCOUNT_NOT_CREATED: { status: 400, message: "Email is not registered" },
  NETWORK_ERROR: { status: 400, message: "Upstream network error" },
  TIMEOUT: { status: 408, message: "The request timed out" },
  CONTACT_US_REQUIRED: {
    status: 403,
    message: "Contact us for this plan",
    details:
      "Please contact us to set up the Enterprise user mode for your team.",
    extra: (ctx) => ({
      contact_us_required: true,
      contact_us_url: ctx.contactUrl,
      max_users: ctx.enterpriseMaxUsers,
    }),
  },
};

/** The error code used for a status when a switch names only a status. */
export function codeForStatus(status: number): string {
  if (status === 401) return "UNAUTHORIZED";
  if (status === 402) return "PAYMENT_REQUIRED";
  if (status === 403) return "FORBIDDEN";
  if (status === 404) return "NOT_FOUND";
  if (status === 429) return "RATE_LIMIT_EXCEEDED";
  if (status >= 500) return "INTERNAL_SERVER_ERROR";
  return "REQUEST_FAILED";
}

export function presetError(code: string, ctx: PresetContext): ErrorSpec {
  const preset = ERROR_PRESETS[code];
  if (!preset) return { status: 400, errorCode: code, message: code };
  return {
    status: preset.status,
    errorCode: code,
    message: preset.message,
    details: preset.details,
    extra: preset.extra?.(ctx),
  };
}

export const MAX_DELAY_MS = 10 * 60 * 1000;

export function defaultGlobalFaults(): GlobalFaults {
  return {
    unauthorized: false,
    storageFull: false,
    serverError: null,
    delayMs: 0,
    hang: false,
    drop: false,
  };
}

/** The fault switches and their evaluation for one incoming service call. */
export class FaultBoard {
  private global: GlobalFaults = defaultGlobalFaults();
  private rules: FaultRule[] = [];
  private nextRuleId = 1;

  constructor(private readonly presetContext: () => PresetContext) {}

  reset(): void {
    this.global = defaultGlobalFaults();
    this.rules = [];
  }

  snapshot(): { global: GlobalFaults; rules: FaultRule[] } {
    return {
      global: { ...this.global },
      rules: this.rules.map((r) => ({ ...r })),
    };
  }

  /** Merges the given switches into the global ones; unknown or ill-typed fields are a 400. */
  setGlobal(input: JsonValue): GlobalFaults {
    if (!isJsonObject(input))
      throw badRequest("INVALID_FAULTS", "Faults must be a JSON object");
    const next = { ...this.global };
    for (const [key, value] of Object.entries(input)) {
      switch (key) {
        case "unauthorized":
        case "storageFull":
        case "hang":
        case "drop":
          next[key] = requireBoolean(key, value);
          break;
        case "serverError":
          next.serverError =
            value === null || value === false
              ? null
              : value === true
                ? 500
                : requireStatus(key, value, 500, 599);
          break;
        case "delayMs":
          next.delayMs = requireDelay(key, value);
          break;
        default:
          throw badRequest("INVALID_FAULTS", `Unknown fault switch: ${key}`);
      }
    }
    this.global = next;
    return { ...next };
  }

  addRule(input: JsonValue): FaultRule {
    if (!isJsonObject(input))
      throw badRequest("INVALID_FAULTS", "A rule must be a JSON object");
    const known = new Set([
      "method",
      "path",
      "bodyIncludes",
      "status",
      "errorCode",
      "message",
      "details",
      "data",
      "body",
      "text",
      "delayMs",
      "hang",
      "drop",
      "times",
    ]);
    for (const key of Object.keys(input)) {
      if (!known.has(key))
        throw badRequest("INVALID_FAULTS", `Unknown rule field: ${key}`);
    }
    const path = input.path;
    if (typeof path !== "string" || !path.startsWith("/")) {
      throw badRequest(
        "INVALID_FAULTS",
        "A rule needs a path below /api starting with '/'",
      );
    }
    const method =
      input.method === undefined || input.method === null
        ? null
        : requireText("method", input.method).toUpperCase();
    const status =
      input.status === undefined || input.status === null
        ? null
        : requireStatus("status", input.status, 200, 599);
    const errorCode = optionalText("errorCode", input.errorCode);
    const hang =
      input.hang === undefined ? false : requireBoolean("hang", input.hang);
    const drop =
      input.drop === undefined ? false : requireBoolean("drop", input.drop);
    const delayMs =
      input.delayMs === undefined ? 0 : requireDelay("delayMs", input.delayMs);
    const times =
      input.times === undefined || input.times === null
        ? null
        : requireCount("times", input.times);
    if (
      input.data !== undefined &&
      input.data !== null &&
      !isJsonObject(input.data)
    ) {
      throw badRequest("INVALID_FAULTS", "data must be a JSON object");
    }
    if (
      status === null &&
      errorCode === null &&
      input.body === undefined &&
      input.text === undefined &&
      !hang &&
      !drop &&
      delayMs === 0
    ) {
      throw badRequest(
        "INVALID_FAULTS",
        "A rule needs status, errorCode, body, text, delayMs, hang or drop",
      );
    }
    const rule: FaultRule = {
      id: this.nextRuleId++,
      method,
      path,
      bodyIncludes: optionalText("bodyIncludes", input.bodyIncludes),
      status,
      errorCode,
      message: optionalText("message", input.message),
      details: optionalText("details", input.details),
      data: isJsonObject(input.data) ? input.data : null,
      body: input.body,
      text: optionalText("text", input.text),
      delayMs,
      hang,
      drop,
      remaining: times,
    };
    this.rules.push(rule);
    return { ...rule };
  }

  removeRule(id: number): boolean {
    const before = this.rules.length;
    this.rules = this.rules.filter((r) => r.id !== id);
    return this.rules.length !== before;
  }

  /** Whether a rule needs the body of a call of `method` `path` to decide on it. */
  needsBody(method: string, path: string): boolean {
    const segments = splitPath(path);
    return this.rules.some(
      (rule) =>
        rule.bodyIncludes !== null && endpointMatches(rule, method, segments),
    );
  }

  /**
   * Decides what happens to one call of `method` `path` (path below /api); `body` is the call's
   * body when `needsBody` asked for it.
   */
  decide(method: string, path: string, body?: string): FaultDecision {
    let delayMs = this.global.delayMs;
    const rule = this.takeRule(method, path, body);
    if (rule) {
      delayMs += rule.delayMs;
      if (rule.drop) return { delayMs, action: { kind: "drop" } };
      if (rule.hang) return { delayMs, action: { kind: "hang" } };
      const reply = this.ruleReply(rule);
      if (reply) return { delayMs, action: { kind: "answer", reply } };
    }
    const g = this.global;
    if (g.drop) return { delayMs, action: { kind: "drop" } };
    if (g.hang) return { delayMs, action: { kind: "hang" } };
    const ctx = this.presetContext();
    if (g.unauthorized)
      return {
        delayMs,
        action: {
          kind: "answer",
          reply: specReply(presetError("UNAUTHORIZED", ctx)),
        },
      };
    if (g.storageFull) {
      return {
        delayMs,
        action: {
          kind: "answer",
          reply: specReply(presetError("STORAGE_LIMIT_REACHED", ctx)),
        },
      };
    }
    if (g.serverError !== null) {
      const spec = {
        ...presetError("INTERNAL_SERVER_ERROR", ctx),
        status: g.serverError,
      };
      return { delayMs, action: { kind: "answer", reply: specReply(spec) } };
    }
    return { delayMs, action: { kind: "pass" } };
  }

  private takeRule(
    method: string,
    path: string,
    body: string | undefined,
  ): FaultRule | null {
    const segments = splitPath(path);
    for (const rule of this.rules) {
      if (!endpointMatches(rule, method, segments)) continue;
      if (
        rule.bodyIncludes !== null &&
        !(body ?? "").includes(rule.bodyIncludes)
      )
        continue;
      if (rule.remaining !== null) {
        rule.remaining -= 1;
        if (rule.remaining <= 0) this.removeRule(rule.id);
      }
      return rule;
    }
    return null;
  }

  private ruleReply(rule: FaultRule): Reply | null {
    if (rule.text !== null) {
      return {
        kind: "html",
        status: rule.status ?? 400,
        html: rule.text,
      };
    }
    if (rule.body !== undefined) {
      return { kind: "json", status: rule.status ?? 400, body: rule.body };
    }
    if (rule.status === null && rule.errorCode === null) return null;
    const ctx = this.presetContext();
    const base = presetError(
      rule.errorCode ?? codeForStatus(rule.status ?? 400),
      ctx,
    );
    const spec: ErrorSpec = {
      status: rule.status ?? base.status,
      errorCode: base.errorCode,
      message: rule.message ?? base.message,
      details: rule.details ?? base.details,
      extra: { ...(base.extra ?? {}), ...(rule.data ?? {}) },
    };
    if (spec.status < 400) {
      // A success status with no body of its own answers an empty envelope.
      return { kind: "json", status: spec.status, body: { data: null } };
    }
    return specReply(spec);
  }
}

/** Whether the rule's method and path cover a call of `method` to the path of `segments`. */
function endpointMatches(
  rule: FaultRule,
  method: string,
  segments: string[],
): boolean {
  return (
    (rule.method === null || rule.method === method) &&
    matchSegments(splitPath(rule.path), segments) !== null
  );
}

function specReply(spec: ErrorSpec): Reply {
  return { kind: "json", status: spec.status, body: errorBody(spec) };
}

function requireBoolean(key: string, value: unknown): boolean {
  if (typeof value !== "boolean")
    throw badRequest("INVALID_FAULTS", `${key} must be true or false`);
  return value;
}

function requireText(key: string, value: unknown): string {
  if (typeof value !== "string" || value.length === 0)
    throw badRequest("INVALID_FAULTS", `${key} must be a text`);
  return value;
}

function optionalText(key: string, value: unknown): string | null {
  return value === undefined || value === null ? null : requireText(key, value);
}

function requireStatus(
  key: string,
  value: unknown,
  min: number,
  max: number,
): number {
  if (
    typeof value !== "number" ||
    !Number.isInteger(value) ||
    value < min ||
    value > max
  ) {
    throw badRequest(
      "INVALID_FAULTS",
      `${key} must be a status from ${min} to ${max}`,
    );
  }
  return value;
}

function requireDelay(key: string, value: unknown): number {
  if (
    typeof value !== "number" ||
    !Number.isFinite(value) ||
    value < 0 ||
    value > MAX_DELAY_MS
  ) {
    throw badRequest(
      "INVALID_FAULTS",
      `${key} must be a number of milliseconds from 0 to ${MAX_DELAY_MS}`,
    );
  }
  return Math.round(value);
}

function requireCount(key: string, value: unknown): number {
  if (typeof value !== "number" || !Number.isInteger(value) || value < 1) {
    throw badRequest(
      "INVALID_FAULTS",
      `${key} must be a whole number of at least 1`,
    );
  }
  return value;
}
