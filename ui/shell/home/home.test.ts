import { describe, expect, it } from "vitest";
import { filterLanguages } from "./LanguagePicker";
import {
  INITIAL_STORAGE_CARD,
  actionItemsLine,
  homeAvatarLetter,
  pendingSyncBadge,
  storageCardView,
  type StorageCardStatus,
  type StorageRole,
} from "./storageCardText";

const with_ = (fields: Partial<StorageCardStatus>) => ({
  ...INITIAL_STORAGE_CARD,
  ...fields,
});

describe("StorageCard", () => {
  it.each([
    [
      "individual",
      {},
      false,
      "Connect Drive",
      "Connect to save recordings",
      "Connect",
      true,
    ],
    [
      "individual",
      { googleConnected: true },
      false,
      "Connect Drive",
      "Connect to save recordings",
      "Manage",
      true,
    ],
    [
      "individual",
      { oneDriveConnected: true },
      false,
      "OneDrive",
      "Recordings will be saved here",
      "Manage",
      false,
    ],
    [
      "individual",
      { mustUseManaged: true },
      true,
      "Cloud Storage",
      "TavroDrive is included in your plan",
      null,
      false,
    ],
    [
      "admin",
      {},
      false,
      "Connect Organization Drive",
      "Connect cloud storage for your organization",
      "Connect",
      true,
    ],
    [
      "admin",
      { googleConnected: true },
      false,
      "Organization Storage",
      "Organization cloud storage is connected",
      "Manage",
      false,
    ],
    [
      "admin",
      { managedIncluded: true },
      true,
      "Organization Storage",
      "TavroDrive is included in your plan",
      null,
      false,
    ],
    [
      "member",
      {},
      false,
      "Organization Storage",
      "Contact your admin to configure storage",
      "View",
      false,
    ],
    [
      "member",
      { oneDriveConnected: true },
      false,
      "Organization Storage",
      "Organization cloud storage is connected",
      "View",
      false,
    ],
  ] as const)(
    "%s %j",
    (role, fields, inert, title, subtitle, action, highlighted) => {
      expect(storageCardView(role as StorageRole, with_(fields))).toEqual({
        inert,
        title,
        subtitle,
        action,
        highlighted,
      });
    },
  );
});

describe("Home texts", () => {
  it.each([
    [3, false, "3 recordings waiting to sync"],
    [3, true, "Syncing 3 recordings…"],
    [1, false, "1 recording waiting to sync"],
    [1, true, "Syncing 1 recording…"],
  ])("%i entries, syncing %s", (count, syncing, text) => {
    expect(pendingSyncBadge(count, syncing)).toBe(text);
  });

  it.each([
    [false, 5, "Track what came out of your meetings"],
    [true, null, "Track what came out of your meetings"],
    [true, 0, "Nothing pending right now"],
    [true, 12, "12 pending"],
  ])("user loaded %s, count %j", (loaded, count, text) => {
    expect(actionItemsLine(loaded, count)).toBe(text);
  });

  it.each([
    ["zed@x.io", "Ada", "Z"],
    ["", "ada", "A"],
    [null, null, "U"],
  ])("avatar of %j / %j", (email, name, letter) => {
    expect(homeAvatarLetter(email, name)).toBe(letter);
  });

  it("filters languages by their display form, ignoring case", () => {
    expect(filterLanguages("ENGL")).toContain("english");
    expect(filterLanguages("zzzz")).toEqual([]);
  });
});
