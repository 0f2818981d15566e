import { describe, expect, it } from "vitest";
import { unwrapEnvelope } from "./envelope";

describe("unwrapEnvelope", () => {
  it.each([
    ["data of an envelope", { data: { id: 1 } }, { id: 1 }],
    ["data holding null", { data: null }, null],
    ["data holding a list", { data: [1, 2] }, [1, 2]],
    ["object without data", { token: "t" }, { token: "t" }],
    ["text", "hello", "hello"],
    ["null", null, null],
    ["list", [{ data: 1 }], [{ data: 1 }]],
    ["number", 7, 7],
  ])("%s", (_label, input, expected) => {
    expect(unwrapEnvelope(input)).toEqual(expected);
  });

  it("unwraps once per call (the user record is read through two calls)", () => {
    const twice = { data: { data: { id: 5 } } };
    expect(unwrapEnvelope(twice)).toEqual({ data: { id: 5 } });
    expect(unwrapEnvelope(unwrapEnvelope(twice))).toEqual({ id: 5 });
  });
});
