import { useCallback, useEffect, useState } from "react";
import { useNavigate } from "react-router-dom";
import { Cloud } from "lucide-react";
import { getCurrentWindow } from "../../native/window";
import { useAuthStore } from "../../session/auth/authStore";
import { isEnterpriseAdmin, isEnterprisePlan } from "../../session/auth/roles";
import { mustUseCloud } from "../../session/storage/recordingPolicy";
import {
  fetchEnterpriseCloudStatus,
  fetchGoogleDriveStatus,
  fetchOneDriveStatus,
  fetchRecordingPolicy,
} from "../../session/storage/storageApi";
import {
  INITIAL_STORAGE_CARD,
  storageCardView,
  type StorageCardStatus,
  type StorageRole,
} from "./storageCardText";

export function StorageCard() {
  const navigate = useNavigate();
  const user = useAuthStore((s) => s.user);
  const organisation = isEnterprisePlan(user);
  const role: StorageRole = isEnterpriseAdmin(user)
    ? "admin"
    : organisation
      ? "member"
      : "individual";
  const [status, setStatus] = useState<StorageCardStatus>(INITIAL_STORAGE_CARD);

  const refresh = useCallback(async () => {
    try {
      if (organisation) {
        const cloud = await fetchEnterpriseCloudStatus();
        setStatus((s) => ({
          ...s,
          oneDriveConnected:
            cloud.provider === "onedrive" && cloud.connected === true,
          googleConnected:
            cloud.provider === "google_drive" && cloud.connected === true,
          managedS3Connected: cloud.s3_connected === true,
          managedIncluded: cloud.requires_own_s3 !== true,
        }));
      } else {
        try {
          const policy = await fetchRecordingPolicy();
          setStatus((s) => ({
            ...s,
            mustUseManaged:
              mustUseCloud(policy) && policy?.mobile_provider === "s3",
          }));
        } catch (error) {
          console.warn("[home] Could not load the recording policy:", error);
        }
        const [oneDrive, google] = await Promise.all([
          fetchOneDriveStatus(),
          fetchGoogleDriveStatus(),
        ]);
        setStatus((s) => ({
          ...s,
          oneDriveConnected: oneDrive?.connected === true,
          googleConnected: google?.connected === true,
        }));
      }
    } catch (error) {
      console.warn("[home] cloud storage status failed (non-fatal):", error);
    }
  }, [organisation]);

  useEffect(() => {
    void refresh();
    let stop: (() => void) | null = null;
    let gone = false;
    getCurrentWindow()
      .onFocusChanged((focused) => {
        if (focused) void refresh();
      })
      .then((off) => (gone ? off() : (stop = off)))
      .catch(() => undefined);
    return () => {
      gone = true;
      stop?.();
    };
  }, [refresh]);

  const view = storageCardView(role, status);
  return (
    <button
      type="button"
      data-testid="storage-card"
      disabled={view.inert}
      onClick={() => navigate("/settings?openStorageDropdown=true")}
      className="flex w-full items-center gap-3 rounded-2xl border border-app-border bg-app-card p-4 text-left compact:p-3"
    >
      <span className="flex h-9 w-9 shrink-0 items-center justify-center rounded-lg bg-[#DEE7F7]">
        <Cloud size={16} color="#3064C5" />
      </span>
      <span className="min-w-0 flex-1">
        <span className="block truncate text-[14px] font-semibold">
          {view.title}
        </span>
        <span className="block truncate text-[12px] text-app-text-secondary">
          {view.subtitle}
        </span>
      </span>
      {view.action && (
        <span
          className={`rounded-lg px-3 py-1.5 text-[12px] font-semibold ${
            view.highlighted
              ? "border border-[#FFC7C7] text-app-primary"
              : "bg-app-bg text-app-text-secondary"
          }`}
        >
          {view.action}
        </span>
      )}
    </button>
  );
}
