import { describe, expect, it } from "vitest";
import { PreRecordedHttpError } from "./preRecordedHttpError";

describe("PreRecordedHttpError", () => {
  it.each([
    {
      label: "413 with no JSON body",
      status: 413,
      body: null,
      message: "Request failed (HTTP 413)",
      errorCode: null,
      details: null,
      data: null,
    },
    {
      label: "402 with top-level details and numeric data.details",
      status: 402,
      body: {
        details: "Storage full",
        data: { error_code: "STORAGE_LIMIT_REACHED", details: 42 },
      },
      message: "Storage full",
      errorCode: "STORAGE_LIMIT_REACHED",
      details: null,
      data: { error_code: "STORAGE_LIMIT_REACHED", details: 42 },
    },
    {
      label: "message when details is null",
      status: 500,
      body: {
        details: null,
        message: "Server broke",
        data: { details: "inner" },
      },
      message: "Server broke",
      errorCode: null,
      details: "inner",
      data: { details: "inner" },
    },
    {
      label: "an empty details text is taken as it is",
      status: 400,
      body: { details: "", message: "ignored" },
      message: "",
      errorCode: null,
      details: null,
      data: null,
    },
    {
      label: "data that is not an object",
      status: 409,
      body: { data: "text" },
      message: "Request failed (HTTP 409)",
      errorCode: null,
      details: null,
      data: null,
    },
  ])("$label", ({ status, body, message, errorCode, details, data }) => {
    const error = new PreRecordedHttpError(status, body);
    expect(error).toBeInstanceOf(Error);
    expect(error.name).toBe("PreRecordedHttpError");
    expect(error.message).toBe(message);
    expect(error.status).toBe(status);
    expect(error.body).toBe(body);
    expect(error.errorCode).toBe(errorCode);
    expect(error.details).toBe(details);
    expect(error.data).toEqual(data);
  });
});
