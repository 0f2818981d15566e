import { describe, expect, it } from "vitest";
import { apiBaseUrlFrom } from "./buildConfig";

describe("apiBaseUrlFrom", () => {
  it.each([
    ["http://127.0.0.1:47831", "http://127.0.0.1:47831/api"],
    ["http://127.0.0.1:47831/", "http://127.0.0.1:47831/api"],
    ["https://api.tavronotes.app/api", "https://api.tavronotes.app/api"],
    ["https://example.com/v2/api/", "https://example.com/v2/api"],
  ])("%s → %s", (value, expected) => {
    expect(apiBaseUrlFrom(value)).toBe(expected);
  });
});
