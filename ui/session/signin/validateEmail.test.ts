import { describe, expect, it } from "vitest";
import { validateEmail } from "./validateEmail";

describe("validateEmail", () => {
  it.each([
    ["", "Please enter email"],
    ["   ", "Please enter email"],
    ["jane.example.com", "Email is missing '@' symbol"],
    ["jane@example", "Email is missing domain extension (e.g. .com)"],
    ["jane@@example.com", "Email is missing domain extension (e.g. .com)"],
    ["jane@", "Email is missing domain extension (e.g. .com)"],
    ["jane@ex.com@x", "Invalid email format"],
    ["ja ne@example.com", "Invalid email format"],
    ["@example.com", "Invalid email format"],
    ["jane@example.", "Invalid email format"],
  ])("%j → %s", (input, error) => {
    expect(validateEmail(input)).toEqual({ valid: false, error });
  });

  it.each(["jane@example.com", " jane@example.com ", "a.b+c@mail.example.org"])(
    "%j is valid",
    (input) => {
      expect(validateEmail(input)).toEqual({ valid: true });
    },
  );
});
