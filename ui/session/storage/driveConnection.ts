import { openUrl } from "../../native/opener";
import {
  fetchGoogleDriveAuthorizeUrl,
  fetchGoogleDriveStatus,
  fetchOneDriveAuthorizeUrl,
  fetchOneDriveStatus,
  type DriveConnectionStatus,
} from "./storageApi";

export type DriveProvider = "google" | "onedrive";

/**
 * Starts connecting a drive: the service prepares the provider's consent page for this user and the
 * system browser shows it. The outcome is learnt by asking the status again later.
 */
export async function connectDrive(provider: DriveProvider): Promise<void> {
  const answer =
    provider === "google"
      ? await fetchGoogleDriveAuthorizeUrl()
      : await fetchOneDriveAuthorizeUrl();
  const address = answer?.authorization_url;
  if (typeof address !== "string" || !address)
    throw new Error("The service sent no authorization address.");
  await openUrl(address);
}

export function fetchDriveStatus(
  provider: DriveProvider,
): Promise<DriveConnectionStatus> {
  return provider === "google"
    ? fetchGoogleDriveStatus()
    : fetchOneDriveStatus();
}
