import { isEnterprisePlan } from "../auth/roles";
import type { UserData } from "../auth/userData";

/** Where a recording is kept: this computer, Google Drive, OneDrive, or managed storage ("s3"). */
export type StorageLocation = "local" | "drive" | "onedrive" | "s3";

export type CloudProvider = "google" | "onedrive" | "s3";

export const STORAGE_LOCATIONS: readonly StorageLocation[] = [
  "local",
  "drive",
  "onedrive",
  "s3",
];

export function isStorageLocation(value: unknown): value is StorageLocation {
  return (
    typeof value === "string" &&
    (STORAGE_LOCATIONS as readonly string[]).includes(value)
  );
}

/** The provider name the service expects for a cloud destination. */
export function cloudProviderOf(
  location: StorageLocation | string,
): CloudProvider {
  if (location === "onedrive") return "onedrive";
  if (location === "s3") return "s3";
  return "google";
}

/** A stored "s3" preference counts as this computer. */
export function effectiveStoragePreference(
  preference: StorageLocation,
): StorageLocation {
  return preference === "s3" ? "local" : preference;
}

export function defaultCloudTarget(
  user: UserData | null | undefined,
  choice: StorageLocation,
): StorageLocation {
  return isEnterprisePlan(user) ? "s3" : choice;
}
