import { afterEach, describe, expect, it, vi } from "vitest";
import {
  formatClock,
  formatInfoDateTime,
  formatRowDate,
  formatRowDuration,
} from "./timeTexts";

describe("formatRowDuration", () => {
  it.each<[unknown, string]>([
    [75, "1m 15s"],
    [42, "42s"],
    [undefined, "0s"],
    [null, "0s"],
    [59.6, "1m 00s"],
    [119.6, "2m 00s"],
    [60, "1m 00s"],
    [3725.2, "62m 05s"],
    [Number.NaN, "0s"],
    [-5, "0s"],
  ])("%j -> %s", (input, expected) => {
    expect(formatRowDuration(input)).toBe(expected);
  });
});

describe("formatClock", () => {
  it.each<[unknown, string]>([
    [3725, "62:05"],
    [59.9, "0:59"],
    [0, "0:00"],
    [-3, "0:00"],
    [Number.POSITIVE_INFINITY, "0:00"],
    ["12", "0:00"],
    [605.4, "10:05"],
  ])("%j -> %s", (input, expected) => {
    expect(formatClock(input)).toBe(expected);
  });
});

describe("dates", () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });
  const evening = new Date(2026, 11, 14, 21, 5).toISOString();
  const morning = new Date(2026, 0, 3, 0, 7).toISOString();

  it.each<[string, string]>([
    [evening, "Mon, Dec 14, 2026 · 9:05 PM"],
    [morning, "Sat, Jan 3, 2026 · 12:07 AM"],
    ["not a date", "not a date"],
  ])("header card %s -> %s", (input, expected) => {
    expect(formatInfoDateTime(input)).toBe(expected);
  });

  it.each<[string | null | undefined, string]>([
    [null, "—"],
    [undefined, "—"],
    ["", "—"],
    ["yesterday", "yesterday"],
  ])("list row %j", (input, expected) => {
    expect(formatRowDate(input)).toBe(expected);
  });

  // The row follows the system locale; the test stands in for the system's default locale.
  it.each<[string, string]>([
    ["en-US", "Dec 14, 2026"],
    ["en-GB", "14 Dec 2026"],
    ["de-DE", "14. Dez. 2026"],
  ])("list row in the system locale %s reads %s", (locale, expected) => {
    const original = Date.prototype.toLocaleDateString;
    vi.spyOn(Date.prototype, "toLocaleDateString").mockImplementation(function (
      this: Date,
      locales,
      options,
    ) {
      return original.call(this, locales ?? locale, options);
    });
    expect(formatRowDate(evening)).toBe(expected);
  });
});
