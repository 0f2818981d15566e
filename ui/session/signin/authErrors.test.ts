import { AxiosError, AxiosHeaders, type AxiosResponse } from "axios";
import { describe, expect, it } from "vitest";
import {
  AUTH_ERROR_CODE_TEXTS as CODES,
  AUTH_STEP_DEFAULTS as DEFAULTS,
  SESSION_EXPIRED_TEXT,
  describeAuthError,
  type AuthStep,
} from "./authErrors";

function failure(
  status: number | undefined,
  body: unknown,
  message = "Request failed",
  code?: string,
): AxiosError {
  const config = { headers: new AxiosHeaders() };
  const response =
    status === undefined
      ? undefined
      : ({
          status,
          statusText: "",
          data: body,
          headers: {},
          config,
        } as unknown as AxiosResponse);
  return new AxiosError(message, code, config, {}, response);
}

const LONG = "x".repeat(100);
const STEPS: AuthStep[] = ["Login", "Register", "Verify OTP", "Resend OTP"];

describe("describeAuthError", () => {
  it.each<[string, unknown, string]>([
    ["401", failure(401, {}), SESSION_EXPIRED_TEXT],
    ["429", failure(429, { message: "slow down" }), CODES.RATE_LIMIT_EXCEEDED],
    [
      "403 with a message",
      failure(403, { message: "Account scheduled for deletion" }),
      "Account scheduled for deletion",
    ],
    [
      "403 without a body message uses the client's",
      failure(403, {}),
      "Request failed",
    ],
    [
      "403 with an api-key message",
      failure(403, { message: "Bad API Key" }),
      DEFAULTS.Login,
    ],
    [
      "500",
      failure(500, { data: { error_code: "ACCOUNT_NOT_CREATED" } }),
      CODES.INTERNAL_SERVER_ERROR,
    ],
    ["503", failure(503, {}), CODES.INTERNAL_SERVER_ERROR],
    [
      "429 wins over a code",
      failure(429, { data: { error_code: "ACCOUNT_NOT_CREATED" } }),
      CODES.RATE_LIMIT_EXCEEDED,
    ],
    ...Object.entries(CODES).map(
      ([code, text]) =>
        [
          `code ${code}`,
          failure(400, { data: { error_code: code } }),
          text,
        ] as [string, unknown, string],
    ),
    [
      "unknown code",
      failure(400, { data: { error_code: "WHATEVER" } }),
      DEFAULTS.Login,
    ],
    [
      "network error",
      failure(undefined, undefined, "Network Error", "ERR_NETWORK"),
      CODES.NETWORK_ERROR,
    ],
    [
      "time-out text",
      failure(
        undefined,
        undefined,
        "timeout of 1000ms exceeded",
        "ECONNABORTED",
      ),
      CODES.TIMEOUT,
    ],
    [
      "time-out code",
      failure(undefined, undefined, "aborted", "ETIMEDOUT"),
      CODES.TIMEOUT,
    ],
    ["plain error", new Error("Keyring locked"), "Keyring locked"],
    ["plain error with api key", new Error("missing api key"), DEFAULTS.Login],
    ["empty error", new Error(""), DEFAULTS.Login],
    ["not an error", "nope", DEFAULTS.Login],
  ])("Login, %s", (_label, error, expected) => {
    expect(describeAuthError("Login", error)).toBe(expected);
  });

  it.each(STEPS)("the default of %s", (step) => {
    expect(describeAuthError(step, failure(400, {}))).toBe(DEFAULTS[step]);
  });

  it.each([
    ["Login", "Short details", "Short details"],
    ["Register", "Short details", "Short details"],
    ["Resend OTP", "Short details", "Short details"],
    ["Verify OTP", "Short details", CODES.ACCOUNT_NOT_CREATED],
    ["Login", LONG, CODES.ACCOUNT_NOT_CREATED],
    ["Login", LONG.slice(1), LONG.slice(1)],
    ["Login", "", CODES.ACCOUNT_NOT_CREATED],
    ["Login", "Your API key is invalid", CODES.ACCOUNT_NOT_CREATED],
  ] as const)("%s with details %j", (step, details, expected) => {
    expect(
      describeAuthError(
        step,
        failure(400, { data: { error_code: "ACCOUNT_NOT_CREATED", details } }),
      ),
    ).toBe(expected);
  });

  it("details under 100 characters also replace the 401 text, except on the code screen", () => {
    const error = failure(401, { data: { details: "Code already used" } });
    expect(describeAuthError("Login", error)).toBe("Code already used");
    expect(describeAuthError("Verify OTP", error)).toBe(SESSION_EXPIRED_TEXT);
  });
});
