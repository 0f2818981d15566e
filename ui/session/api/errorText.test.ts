import axios from "axios";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHttpStub, type HttpStub } from "../../native/testing/httpStub";
import { describeError, driveErrorMessage } from "./errorText";
import { PreRecordedHttpError } from "./preRecordedHttpError";

const FALLBACK = "Could not load.";
let stub: HttpStub;

beforeAll(async () => {
  stub = await startHttpStub();
});
afterAll(async () => {
  await stub.close();
});

/** The error a real axios call fails with, for an answer of the given status and body. */
async function failureFor(status: number, body: unknown): Promise<unknown> {
  const path = `/case-${status}-${Math.random().toString(36).slice(2)}`;
  stub.routes.set(path, { status, body });
  return axios.get(stub.url + path).then(
    () => {
      throw new Error("expected a failure");
    },
    (error: unknown) => error,
  );
}

describe("describeError for failed requests", () => {
  it.each([
    [
      "details wins over message",
      400,
      { details: "Bad name", message: "Invalid" },
      "Bad name",
    ],
    [
      "empty details falls to message",
      400,
      { details: "", message: "Invalid input" },
      "Invalid input",
    ],
    [
      "neither gives the client's own text",
      500,
      {},
      "Request failed with status code 500",
    ],
    [
      "empty texts everywhere give the client's text",
      503,
      { details: "", message: "" },
      "Request failed with status code 503",
    ],
    [
      "api key in capitals",
      500,
      { details: "Missing API KEY for provider" },
      FALLBACK,
    ],
    ["api key in mixed case", 500, { message: "invalid Api Key" }, FALLBACK],
    [
      "402 with another code reads like any refusal",
      402,
      { data: { error_code: "OTHER" } },
      "Request failed with status code 402",
    ],
  ])("%s", async (_label, status, body, expected) => {
    expect(describeError(await failureFor(status, body), FALLBACK)).toBe(
      expected,
    );
  });

  it("no answer at all gives 'Network Error'", async () => {
    const closed = await startHttpStub();
    const url = closed.url;
    await closed.close();
    const error = await axios.get(url + "/x").catch((e: unknown) => e);
    expect(describeError(error, FALLBACK)).toBe("Network Error");
  });

  it("a per-request time-out gives the client's time-out text", async () => {
    stub.routes.set("/hang", { status: 200, hang: true });
    const error = await axios
      .get(stub.url + "/hang", { timeout: 50 })
      .catch((e: unknown) => e);
    expect(describeError(error, FALLBACK)).toBe("timeout of 50ms exceeded");
  });
});

describe("describeError for other values", () => {
  it.each([
    ["a plain error", new Error("Disk full"), "Disk full"],
    [
      "a refused upload",
      new PreRecordedHttpError(413, { details: "File too large" }),
      "File too large",
    ],
    [
      "a refused upload mentioning an api key",
      new PreRecordedHttpError(500, { details: "bad api key" }),
      FALLBACK,
    ],
    [
      "a plain error mentioning an API key",
      new Error("API key expired"),
      FALLBACK,
    ],
    ["an error with an empty message", new Error(""), FALLBACK],
    ["a string", "boom", FALLBACK],
    ["null", null, FALLBACK],
    ["an object", { message: "looks like an error" }, FALLBACK],
  ])("%s", (_label, value, expected) => {
    expect(describeError(value, FALLBACK)).toBe(expected);
  });
});

describe("driveErrorMessage", () => {
  it.each([
    [
      "Please connect your Drive first",
      "Please connect your cloud drive to access this recording.",
    ],
    [
      "Error: DRIVE NOT CONNECTED",
      "Please connect your cloud drive to access this recording.",
    ],
    [
      "cloud not connected",
      "Please connect your cloud drive to access this recording.",
    ],
    ["Recording not found", "Recording not found"],
  ])("%s", (input, expected) => {
    expect(driveErrorMessage(input)).toBe(expected);
  });
});
