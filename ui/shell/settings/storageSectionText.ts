import type { StorageLocation } from "../../session/storage/storageLocation";

export interface StorageStatus {
  googleConnected: boolean;
  oneDriveConnected: boolean;
  s3Connected: boolean;
  managedIncluded: boolean;
  requiresOwnS3: boolean;
  managedDefault: boolean;
}

export const INITIAL_STORAGE_STATUS: StorageStatus = {
  googleConnected: false,
  oneDriveConnected: false,
  s3Connected: false,
  managedIncluded: false,
  requiresOwnS3: false,
  managedDefault: false,
};

const LOCATION_NAMES: Partial<Record<StorageLocation, string>> = {
  local: "Local Device",
  drive: "Google Drive",
};

/** The line under the section's title. */
export function storageSectionSubtitle(
  organisation: boolean,
  status: StorageStatus,
  preference: StorageLocation,
): string {
  if (organisation) {
    if (status.managedIncluded) return "Connected: TavroDrive";
    if (status.googleConnected) return "Connected: Google Drive";
    if (status.oneDriveConnected) return "Connected: OneDrive";
    if (status.s3Connected) return "Connected: S3";
    return "Not connected";
  }
  if (status.managedDefault) return "Default : TavroDrive";
  return `Default : ${LOCATION_NAMES[preference] ?? "OneDrive"}`;
}
