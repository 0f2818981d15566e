import {
  mustUseCloud,
  policyStorageLabel,
  usesManagedS3,
  type RecordingPolicy,
} from "../../session/storage/recordingPolicy";
import type { CloudTarget } from "./shareApi";

export function cloudTargetsFor(
  oneDriveConnected: boolean,
  googleConnected: boolean,
  policy: RecordingPolicy | null | undefined,
): CloudTarget[] {
  if (usesManagedS3(policy))
    return [{ id: "s3", name: policyStorageLabel(policy), connected: true }];
  const organisation = mustUseCloud(policy);
  return [
    {
      id: "onedrive",
      name:
        organisation && policy?.mobile_provider === "onedrive"
          ? "OneDrive (Organization)"
          : "OneDrive",
      connected: oneDriveConnected,
    },
    {
      id: "google",
      name:
        organisation && policy?.mobile_provider === "drive"
          ? "Google Drive (Organization)"
          : "Google Drive",
      connected: googleConnected,
    },
  ];
}
