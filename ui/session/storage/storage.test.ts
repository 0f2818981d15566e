import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetSettingsStoreForTest } from "../../native/store";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import { useAuthStore } from "../auth/authStore";
import {
  normalizeRecordingPolicy,
  policyStorageLabel,
  type RecordingPolicy,
} from "./recordingPolicy";
import { needsStorageSetup, resolveSaveDestination } from "./saveDestination";
import {
  cloudProviderOf,
  defaultCloudTarget,
  effectiveStoragePreference,
  type StorageLocation,
} from "./storageLocation";
import { useStoragePreferenceStore } from "./storagePreferenceStore";

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
  resetSettingsStoreForTest();
  useStoragePreferenceStore.setState({ preference: "local" });
  useAuthStore.setState({ token: null, user: null, hydrated: true });
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(() => {
  shell.restore();
  vi.restoreAllMocks();
});

describe("storage locations", () => {
  it.each([
    ["drive", "google"],
    ["onedrive", "onedrive"],
    ["s3", "s3"],
    ["local", "google"],
  ])("%s is sent as %s", (location, provider) => {
    expect(cloudProviderOf(location)).toBe(provider);
  });

  it("an 's3' preference counts as this computer; enterprise users default to managed storage", () => {
    expect(effectiveStoragePreference("s3")).toBe("local");
    expect(effectiveStoragePreference("drive")).toBe("drive");
    expect(defaultCloudTarget({ effective_plan: "Enterprise" }, "drive")).toBe(
      "s3",
    );
    expect(defaultCloudTarget({ effective_plan: "free" }, "onedrive")).toBe(
      "onedrive",
    );
  });
});

describe("useStoragePreferenceStore", () => {
  it.each([
    [undefined, "local"],
    ["onedrive", "onedrive"],
    ["drive", "drive"],
    ["s3", "s3"],
    // Values that are none of the four places never send a recording to a cloud.
    ["Drive", "local"],
    ["google", "local"],
    ["", "local"],
    [7, "local"],
    [{ place: "drive" }, "local"],
  ])("stored %j reads as %s", async (stored, expected) => {
    useStoragePreferenceStore.setState({
      preference: expected === "onedrive" ? "drive" : "onedrive",
    });
    if (stored !== undefined) shell.settings.set("storagePreference", stored);
    await useStoragePreferenceStore.getState().hydrate();
    expect(useStoragePreferenceStore.getState().preference).toBe(expected);
  });

  it("an unreadable settings file leaves 'local'; a failed write keeps the old value and rejects", async () => {
    shell.failing.set("store|get", "disk");
    await useStoragePreferenceStore.getState().hydrate();
    expect(useStoragePreferenceStore.getState().preference).toBe("local");
    shell.failing.set("store|set", "disk full");
    await expect(
      useStoragePreferenceStore.getState().setPreference("drive"),
    ).rejects.toBe("disk full");
    expect(useStoragePreferenceStore.getState().preference).toBe("local");
    shell.failing.delete("store|set");
    await useStoragePreferenceStore.getState().setPreference("drive");
    expect(shell.settings.get("storagePreference")).toBe("drive");
  });
});

const managedIndividual: RecordingPolicy = {
  org_id: null,
  must_use_cloud: true,
  can_save_locally: false,
  provider: "aws",
  mobile_provider: "s3",
  storage_provider: "aws_s3",
  managed_storage: true,
  storage_label: "Cloud",
  extra: 1,
};

describe("normalizeRecordingPolicy", () => {
  it("frees an individual on managed storage without an organisation", () => {
    expect(
      normalizeRecordingPolicy(managedIndividual, { effective_plan: "free" }),
    ).toEqual({
      org_id: null,
      must_use_cloud: false,
      can_save_locally: true,
      provider: null,
      mobile_provider: null,
      storage_provider: null,
      managed_storage: false,
      storage_label: null,
      extra: 1,
    });
  });

  it.each([
    [
      "an organisation policy",
      { ...managedIndividual, org_id: "org-1" },
      { effective_plan: "free" },
    ],
    [
      "not managed",
      { ...managedIndividual, managed_storage: false },
      { effective_plan: "free" },
    ],
    [
      "another provider",
      { ...managedIndividual, mobile_provider: "drive" },
      { effective_plan: "free" },
    ],
    ["an enterprise user", managedIndividual, { effective_plan: "enterprise" }],
    ["an empty policy", {}, { effective_plan: "free" }],
  ])("keeps %s unchanged", (_label, policy, user) => {
    expect(normalizeRecordingPolicy(policy, user)).toBe(policy);
  });

  it("reads the signed-in user when none is given", () => {
    useAuthStore.setState({
      token: "t",
      user: { effective_plan: "enterprise" },
    });
    expect(normalizeRecordingPolicy(managedIndividual)).toBe(managedIndividual);
  });
});

describe("resolveSaveDestination", () => {
  const policy = (p: RecordingPolicy | null) => () => Promise.resolve(p);
  const failing = () => Promise.reject(new Error("offline"));

  it.each<
    [
      string,
      StorageLocation,
      () => Promise<RecordingPolicy | null>,
      StorageLocation | undefined,
      StorageLocation,
    ]
  >([
    [
      "a mandatory policy ignores the override",
      "local",
      policy({ must_use_cloud: true, mobile_provider: "onedrive" }),
      "drive",
      "onedrive",
    ],
    [
      "mandatory without provider is not mandatory",
      "drive",
      policy({ must_use_cloud: true, mobile_provider: "" }),
      undefined,
      "drive",
    ],
    [
      "the override beats managed storage",
      "local",
      policy({ managed_storage: true, mobile_provider: "s3" }),
      "drive",
      "drive",
    ],
    [
      "managed storage without must_use_cloud",
      "local",
      policy({ managed_storage: true, mobile_provider: "s3" }),
      undefined,
      "s3",
    ],
    ["the preference", "onedrive", policy(null), undefined, "onedrive"],
    ["an 's3' preference saves locally", "s3", policy({}), undefined, "local"],
    [
      "a failed policy read falls back to the override",
      "local",
      failing,
      "drive",
      "drive",
    ],
    [
      "a failed policy read falls back to the preference",
      "s3",
      failing,
      undefined,
      "local",
    ],
  ])("%s", async (_label, preference, readPolicy, override, expected) => {
    useStoragePreferenceStore.setState({ preference });
    expect(await resolveSaveDestination(override, readPolicy)).toBe(expected);
  });

  it("an individual with a managed 's3' policy and no organisation saves by preference", async () => {
    useAuthStore.setState({ token: "t", user: { effective_plan: "free" } });
    useStoragePreferenceStore.setState({ preference: "local" });
    const read = () =>
      Promise.resolve(normalizeRecordingPolicy(managedIndividual));
    expect(await resolveSaveDestination(undefined, read)).toBe("local");
  });
});

describe("policy labels and storage setup", () => {
  it.each([
    [{ storage_label: "Acme Vault", mobile_provider: "s3" }, "Acme Vault"],
    [{ mobile_provider: "onedrive" }, "OneDrive"],
    [{ mobile_provider: "drive" }, "Google Drive"],
    [{ mobile_provider: "s3", managed_storage: true }, "TavroDrive"],
    [{ mobile_provider: "s3" }, "Amazon S3"],
    [{ mobile_provider: "box" }, "organization storage"],
    [null, "organization storage"],
  ])("policy %j → %s", (p, label) => {
    expect(policyStorageLabel(p)).toBe(label);
  });

  it.each([
    [
      {
        storage_setup_required: true,
        effective_plan: "enterprise",
        role: "enterprise_admin",
      },
      true,
    ],
    [
      {
        storage_setup_required: true,
        effective_plan: "enterprise",
        role: "member",
      },
      false,
    ],
    [
      {
        storage_setup_required: false,
        effective_plan: "enterprise",
        role: "enterprise_admin",
      },
      false,
    ],
  ])("needsStorageSetup(%j) = %s", (user, expected) => {
    expect(needsStorageSetup(user, null)).toBe(expected);
  });
});
