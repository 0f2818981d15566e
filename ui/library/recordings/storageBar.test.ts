import { describe, expect, it } from "vitest";
import { formatBytes, storageBarColor, storageFillPercent } from "./storageBar";

describe("formatBytes", () => {
  it.each<[unknown, string]>([
    [0, "0 KB"],
    [-1, "0 KB"],
    [Number.NaN, "0 KB"],
    ["12", "0 KB"],
    [512, "512 B"],
    [5000, "4.9 KB"],
    [20 * 1024, "20 KB"],
    [5 * 1024 * 1024, "5.0 MB"],
    [500 * 1024 * 1024, "500 MB"],
    [1073741824, "1.00 GB"],
    [12 * 1073741824, "12 GB"],
  ])("%j -> %s", (input, expected) => {
    expect(formatBytes(input)).toBe(expected);
  });
});

describe("storage bar", () => {
  it.each<[number | null | undefined, boolean | undefined, string]>([
    [null, false, "#10B981"],
    [undefined, undefined, "#10B981"],
    [80, false, "#F59E0B"],
    [100, false, "#EF4444"],
    [null, true, "#EF4444"],
  ])("level %j full %j -> %s", (level, full, colour) => {
    expect(
      storageBarColor({ storage_warning_level: level, is_storage_full: full }),
    ).toBe(colour);
  });

  it.each([
    [50, 200, 25],
    [300, 200, 100],
    [-5, 200, 0],
    [1, 0, 100],
    [0, 0, 0],
  ])("%d of %d fills %d %%", (used, limit, share) => {
    expect(storageFillPercent(used, limit)).toBe(share);
  });
});
