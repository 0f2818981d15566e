import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useAuthStore } from "../../session/auth/authStore";
import {
  isGoogleDriveRecording,
  isManagedStorageRecording,
  isOneDriveRecording,
  storageLocationLabel,
} from "./recordingLocation";

beforeEach(() => {
  useAuthStore.setState({ token: null, user: null, hydrated: true });
});
afterEach(() => {
  useAuthStore.setState({ token: null, user: null, hydrated: true });
});

describe("recording location labels", () => {
  const s3Audio = { storage_type: "s3", file_type: "audio", file_id: "f1" };
  it.each([
    [
      "drive id and S3 audio",
      { google_drive_file_id: "g", upload_locations: [s3Audio] },
      "Google Drive",
    ],
    [
      "drive audio location",
      {
        upload_locations: [
          { storage_type: "GOOGLE_DRIVE", file_type: "AUDIO", file_id: "x" },
        ],
      },
      "Google Drive",
    ],
    ["onedrive id", { onedrive_file_id: "o" }, "OneDrive"],
    ["S3 audio", { upload_locations: [s3Audio] }, "TavroDrive"],
    [
      "only a transcript entry",
      {
        upload_locations: [
          { storage_type: "S3", file_type: "TRANSCRIPT", file_id: "t" },
        ],
      },
      "Cloud",
    ],
    [
      "only a transcript entry, target s3",
      {
        upload_locations: [
          { storage_type: "S3", file_type: "TRANSCRIPT", file_id: "t" },
        ],
        target_cloud_provider: "s3",
      },
      "TavroDrive",
    ],
    [
      "an S3 audio entry without file id",
      { upload_locations: [{ ...s3Audio, file_id: "" }] },
      "Cloud",
    ],
    ["locations that are no list", { upload_locations: "S3" }, "Cloud"],
  ])("%s → %s", (_label, recording, label) => {
    expect(storageLocationLabel(recording)).toBe(label);
  });

  it("managed storage reads as the organisation's for an enterprise user", () => {
    useAuthStore.setState({
      token: "t",
      user: { effective_plan: "enterprise" },
    });
    const recording = { target_cloud_provider: "s3" };
    expect(storageLocationLabel(recording)).toBe("Organization Storage");
    expect(storageLocationLabel(recording, { compact: true })).toBe(
      "Org Storage",
    );
    expect(isManagedStorageRecording(recording)).toBe(true);
    expect(isGoogleDriveRecording(recording)).toBe(false);
    expect(isOneDriveRecording(recording)).toBe(false);
  });
});
