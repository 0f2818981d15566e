import {
  badRequest,
  isJsonObject,
  type JsonObject,
  type JsonValue,
} from "../core/http";
import { DEFAULT_KEY_TTL_SECONDS } from "./keys";

/** How a refused handshake looks: an HTTP answer to the upgrade, or an accepted socket closed at once. */
export type Refusal =
  { status: number; reason: string } | { code: number; reason: string };

/** Test switches of the live socket. */
export interface LiveSwitches {
  /** Every handshake is refused this way. */
  refuse: Refusal | null;
  /** Handshakes get no answer at all. */
  neverOpen: boolean;
  /** A connection is cut (no close frame) after this many binary frames. */
  dropAfterFrames: number | null;
  /** Language codes whose handshake is refused with HTTP 400. */
  refusedLanguages: string[];
  keyTtlSeconds: number;
  /** An open connection that receives nothing for this long is closed (0 = never). */
  idleTimeoutMs: number;
}

export const DEFAULT_IDLE_TIMEOUT_MS = 10_000;

export function defaultSwitches(): LiveSwitches {
  return {
    refuse: null,
    neverOpen: false,
    dropAfterFrames: null,
    refusedLanguages: [],
    keyTtlSeconds: DEFAULT_KEY_TTL_SECONDS,
    idleTimeoutMs: DEFAULT_IDLE_TIMEOUT_MS,
  };
}

const isWhole = (v: unknown, min: number): v is number =>
  typeof v === "number" && Number.isInteger(v) && v >= min;

function refusalOf(value: JsonValue | undefined): Refusal | null {
  if (value === null) return null;
  if (!isJsonObject(value))
    throw badRequest("INVALID_REQUEST", "refuse must be an object or null");
  const reason = value.reason ?? "";
  if (typeof reason !== "string")
    throw badRequest("INVALID_REQUEST", "refuse.reason must be text");
  if (value.status !== undefined) {
    if (!isWhole(value.status, 400) || value.status > 599)
      throw badRequest(
        "INVALID_REQUEST",
        "refuse.status must be an HTTP error status",
      );
    return { status: value.status, reason };
  }
  // Close codes an endpoint may send: 1000-1014 without the reserved ones, or 3000-4999.
  const code = value.code;
  const sendable =
    isWhole(code, 1000) &&
    ((code <= 1014 && ![1004, 1005, 1006].includes(code)) ||
      (code >= 3000 && code <= 4999));
  if (!sendable)
    throw badRequest(
      "INVALID_REQUEST",
      "refuse needs an HTTP status or a sendable close code",
    );
  if (Buffer.byteLength(reason) > 123)
    throw badRequest(
      "INVALID_REQUEST",
      "a close reason holds at most 123 bytes",
    );
  return { code: code as number, reason };
}

/** Applies the members of `body` to `switches`; unknown members or bad values are refused. */
export function applySwitches(switches: LiveSwitches, body: JsonObject): void {
  for (const [key, value] of Object.entries(body)) {
    switch (key) {
      case "refuse":
        switches.refuse = refusalOf(value);
        break;
      case "neverOpen":
        if (typeof value !== "boolean")
          throw badRequest(
            "INVALID_REQUEST",
            "neverOpen must be true or false",
          );
        switches.neverOpen = value;
        break;
      case "dropAfterFrames":
        if (value !== null && !isWhole(value, 0))
          throw badRequest(
            "INVALID_REQUEST",
            "dropAfterFrames must be a whole number or null",
          );
        switches.dropAfterFrames = value as number | null;
        break;
      case "refusedLanguages":
        if (!Array.isArray(value) || !value.every((v) => typeof v === "string"))
          throw badRequest(
            "INVALID_REQUEST",
            "refusedLanguages must be a list of codes",
          );
        switches.refusedLanguages = value as string[];
        break;
      case "keyTtlSeconds":
        if (!isWhole(value, 1))
          throw badRequest(
            "INVALID_REQUEST",
            "keyTtlSeconds must be a whole number >= 1",
          );
        switches.keyTtlSeconds = value;
        break;
      case "idleTimeoutMs":
        if (!isWhole(value, 0))
          throw badRequest(
            "INVALID_REQUEST",
            "idleTimeoutMs must be a whole number >= 0",
          );
        switches.idleTimeoutMs = value;
        break;
      default:
        throw badRequest("INVALID_REQUEST", `Unknown live switch: ${key}`);
    }
  }
}

export function switchesJson(s: LiveSwitches): JsonObject {
  return {
    ...s,
    refuse: s.refuse ? { ...s.refuse } : null,
    refusedLanguages: [...s.refusedLanguages],
  };
}
