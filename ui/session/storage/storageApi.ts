import { apiClient } from "../api/apiClient";
import { unwrapEnvelope } from "../api/envelope";
import {
  normalizeRecordingPolicy,
  type RecordingPolicy,
} from "./recordingPolicy";

export interface DriveConnectionStatus {
  connected: boolean;
}

export interface DriveAuthorization {
  authorization_url: string;
}

export interface EnterpriseCloudStatus {
  provider: "onedrive" | "google_drive" | string;
  connected: boolean;
  s3_connected: boolean;
  requires_own_s3: boolean;
}

async function getData<T>(path: string): Promise<T> {
  const response = await apiClient.get(path);
  return unwrapEnvelope<T>(response.data);
}

export const fetchGoogleDriveAuthorizeUrl = () =>
  getData<DriveAuthorization>("/auth/google/authorize");
export const fetchGoogleDriveStatus = () =>
  getData<DriveConnectionStatus>("/auth/google/status");
export const fetchOneDriveAuthorizeUrl = () =>
  getData<DriveAuthorization>("/auth/onedrive/authorize");
export const fetchOneDriveStatus = () =>
  getData<DriveConnectionStatus>("/auth/onedrive/status");
export const fetchEnterpriseCloudStatus = () =>
  getData<EnterpriseCloudStatus>("/enterprise/cloud/status");

export async function disconnectGoogleDrive(): Promise<void> {
  await apiClient.delete("/auth/google/disconnect");
}

export async function disconnectOneDrive(): Promise<void> {
  await apiClient.delete("/auth/onedrive/disconnect");
}

export async function fetchRecordingPolicy(): Promise<RecordingPolicy | null> {
  return normalizeRecordingPolicy(
    await getData<RecordingPolicy | null>("/enterprise/recording/policy"),
  );
}
