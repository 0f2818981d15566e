import { isRecord } from "../../session/api/apiErrorBody";
import { useAuthStore } from "../../session/auth/authStore";
import { isEnterprisePlan } from "../../session/auth/roles";
import { sourceLabel } from "./sourcePlatform";

/** The fields of a recording record that say where its audio lives. */
export interface RecordingLocationFields {
  upload_locations?: unknown;
  target_cloud_provider?: string | null;
  google_drive_file_id?: string | null;
  onedrive_file_id?: string | null;
  source?: string | null;
  source_platform?: string | null;
}

export const LOCAL_DEVICE_LABEL = "Local · This device";

/** The place of a local recording made on another device, e.g. "Local · iOS". */
export function localSourceLabel(recording: RecordingLocationFields): string {
  return `Local · ${sourceLabel(recording.source, recording.source_platform)}`;
}

function upper(value: unknown): string {
  return typeof value === "string" ? value.toUpperCase() : "";
}

function hasAudioLocation(
  recording: RecordingLocationFields,
  kind: string,
): boolean {
  const locations = Array.isArray(recording.upload_locations)
    ? recording.upload_locations
    : [];
  return locations.some(
    (entry) =>
      isRecord(entry) &&
      upper(entry.storage_type) === kind &&
      upper(entry.file_type) === "AUDIO" &&
      entry.file_id !== null &&
      entry.file_id !== undefined &&
      String(entry.file_id) !== "",
  );
}

export function isGoogleDriveRecording(
  recording: RecordingLocationFields,
): boolean {
  return (
    Boolean(recording.google_drive_file_id) ||
    hasAudioLocation(recording, "GOOGLE_DRIVE")
  );
}

export function isOneDriveRecording(
  recording: RecordingLocationFields,
): boolean {
  return (
    Boolean(recording.onedrive_file_id) ||
    hasAudioLocation(recording, "ONEDRIVE")
  );
}

export function isManagedStorageRecording(
  recording: RecordingLocationFields,
): boolean {
  return (
    hasAudioLocation(recording, "S3") ||
    recording.target_cloud_provider === "s3"
  );
}

/** The label of a cloud recording's place; local recordings are labelled by the caller. */
export function storageLocationLabel(
  recording: RecordingLocationFields,
  options: { compact?: boolean } = {},
): string {
  if (isGoogleDriveRecording(recording)) return "Google Drive";
  if (isOneDriveRecording(recording)) return "OneDrive";
  if (isManagedStorageRecording(recording)) {
    const { token, user } = useAuthStore.getState();
    if (token && isEnterprisePlan(user))
      return options.compact ? "Org Storage" : "Organization Storage";
    return "TavroDrive";
  }
  return "Cloud";
}
