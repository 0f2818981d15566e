import { describe, expect, it } from "vitest";
import type { RecordingInfo } from "../../recordings/model/recordingTypes";
import {
  composeRows,
  isOnOtherDevice,
  recordingCountText,
  rowsToCheck,
  searchRows,
} from "./listRows";

const row = (
  id: string,
  fields: Partial<RecordingInfo> = {},
): RecordingInfo => ({
  id,
  file_name: `Rec ${id}`,
  ...fields,
});

describe("isOnOtherDevice", () => {
  it.each<[string, Partial<RecordingInfo>, boolean | undefined, boolean]>([
    [
      "mobile ios before its check",
      { source: "mobile", source_platform: "ios" },
      undefined,
      true,
    ],
    [
      "mobile ios with its file missing",
      { source: "mobile", source_platform: "ios" },
      false,
      true,
    ],
    [
      "this computer before its check",
      { source: "desktop", source_platform: "linux" },
      undefined,
      false,
    ],
    [
      "this computer with its file missing",
      { source: "desktop", source_platform: "Linux" },
      false,
      true,
    ],
    ["this computer with its file present", { source: "desktop" }, true, false],
    ["browser source", { source: "browser" }, undefined, true],
    ["telephony source", { source: "telephony" }, undefined, true],
    ["MACOS platform", { source_platform: "MACOS" }, undefined, false],
  ])("%s", (_name, fields, known, expected) => {
    const local = row("1", { file_location: "local", ...fields });
    const availability: Record<string, boolean> =
      known === undefined ? {} : { "1": known };
    expect(isOnOtherDevice(local, availability)).toBe(expected);
  });

  it("never marks cloud rows", () => {
    expect(
      isOnOtherDevice(row("1", { file_location: "s3", source: "browser" }), {
        "1": false,
      }),
    ).toBe(false);
  });
});

describe("composeRows", () => {
  it("puts pending rows first and drops those the service already lists", () => {
    const service = [row("a"), row("b", { file_location: "local" })];
    const pending = [
      row("p1", { pending_sync: true }),
      row("a", { pending_sync: true }),
    ];
    const { rows, pendingCount } = composeRows(service, pending, { b: false });
    expect(rows.map((r) => r.id)).toEqual(["p1", "a", "b"]);
    expect(pendingCount).toBe(1);
    expect(rows[1]!.pending_sync).toBeUndefined();
    expect(rows[2]!.is_on_other_device).toBe(true);
  });

  it("checks local rows again unless known absent", () => {
    const service = [
      row("a", { file_location: "local" }),
      row("b", { file_location: "local" }),
      row("c", { file_location: "local" }),
      row("d"),
    ];
    expect(
      rowsToCheck(service, { a: true, b: false }).map((r) => r.id),
    ).toEqual(["a", "c"]);
  });
});

describe("search and count", () => {
  const rows = [
    row("1", { file_name: "Budget review", file_tags: ["finance"] }),
    row("2", { file_name: "Standup", file_tags: "daily;Planning" }),
    row("3", { file_name: "Retro" }),
  ];
  it.each([
    ["  BUDGET ", ["1"]],
    ["plan", ["2"]],
    ["e", ["1", "3"]],
    ["", ["1", "2", "3"]],
    ["zzz", []],
  ])("%j finds %j", (search, ids) => {
    expect(searchRows(rows, search).map((r) => r.id)).toEqual(ids);
  });

  it.each([
    [
      { searching: false, shown: 22, total: 45, pendingCount: 2 },
      "47 recordings",
    ],
    [{ searching: true, shown: 1, total: 45, pendingCount: 2 }, "1 recording"],
    [
      { searching: false, shown: 3, total: null, pendingCount: 1 },
      "3 recordings",
    ],
    [{ searching: false, shown: 1, total: 0, pendingCount: 1 }, "1 recording"],
    [{ searching: false, shown: 0, total: 0, pendingCount: 0 }, "0 recordings"],
  ])("%j reads %s", (options, text) => {
    expect(recordingCountText(options)).toBe(text);
  });
});
