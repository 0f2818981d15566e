import { useCallback, useEffect, useState } from "react";
import {
  ChevronDown,
  ChevronUp,
  Cloud,
  CloudOff,
  Database,
  HardDrive,
  Info,
} from "lucide-react";
import { AlertDialog } from "../../common/alerts/AlertDialog";
import { GoogleIcon } from "../../common/components/icons";
import { LocationCard } from "../../library/cards/LocationCard";
import { recordingsRootPath } from "../../recordings/local/localFolder";
import { useAuthStore } from "../../session/auth/authStore";
import { isEnterpriseAdmin, isEnterprisePlan } from "../../session/auth/roles";
import { connectDrive } from "../../session/storage/driveConnection";
import { openEnterpriseConsole } from "../../session/storage/enterpriseConsole";
import { usesManagedS3 } from "../../session/storage/recordingPolicy";
import {
  disconnectGoogleDrive,
  disconnectOneDrive,
  fetchEnterpriseCloudStatus,
  fetchGoogleDriveStatus,
  fetchOneDriveStatus,
  fetchRecordingPolicy,
} from "../../session/storage/storageApi";
import { effectiveStoragePreference } from "../../session/storage/storageLocation";
import { useStoragePreferenceStore } from "../../session/storage/storagePreferenceStore";
import { StorageOptionRow } from "./StorageOptionRow";
import {
  storageSectionSubtitle,
  type StorageStatus,
  INITIAL_STORAGE_STATUS,
} from "./storageSectionText";

type Drive = "drive" | "onedrive";
const DRIVE_NAMES: Record<Drive, string> = {
  drive: "Google Drive",
  onedrive: "OneDrive",
};

/** Loads the connection flags of the section; failures are logged and keep the previous values. */
export async function loadStorageStatus(
  organisation: boolean,
): Promise<Partial<StorageStatus>> {
  const next: Partial<StorageStatus> = {};
  try {
    if (organisation) {
      const status = await fetchEnterpriseCloudStatus();
      next.googleConnected =
        status.provider === "google_drive" && status.connected === true;
      next.oneDriveConnected =
        status.provider === "onedrive" && status.connected === true;
      next.s3Connected = status.s3_connected === true;
      next.managedIncluded = status.requires_own_s3 !== true;
      next.requiresOwnS3 = status.requires_own_s3 === true;
    } else {
      try {
        next.managedDefault = usesManagedS3(await fetchRecordingPolicy());
      } catch (error) {
        console.warn(
          "[settings] failed to load recording policy for individual plan:",
          error,
        );
      }
      const [oneDrive, google] = await Promise.all([
        fetchOneDriveStatus(),
        fetchGoogleDriveStatus(),
      ]);
      next.oneDriveConnected = oneDrive?.connected === true;
      next.googleConnected = google?.connected === true;
    }
  } catch (error) {
    console.warn("[settings] storage status failed (non-fatal):", error);
  }
  return next;
}

export function StorageLocationSection({
  defaultOpen = false,
}: {
  defaultOpen?: boolean;
}) {
  const user = useAuthStore((s) => s.user);
  const token = useAuthStore((s) => s.token);
  const stored = useStoragePreferenceStore((s) => s.preference);
  const setPreference = useStoragePreferenceStore((s) => s.setPreference);
  const organisation = isEnterprisePlan(user);
  const admin = isEnterpriseAdmin(user);
  const preference = effectiveStoragePreference(stored);

  const [open, setOpen] = useState(defaultOpen);
  const [infoShown, setInfoShown] = useState(false);
  const [status, setStatus] = useState<StorageStatus>(INITIAL_STORAGE_STATUS);
  const [connecting, setConnecting] = useState<Drive | null>(null);
  const [disconnecting, setDisconnecting] = useState<Drive | null>(null);
  const [confirmDisconnect, setConfirmDisconnect] = useState<Drive | null>(
    null,
  );
  const [localFolder, setLocalFolder] = useState<string | null>(null);

  const reload = useCallback(async () => {
    const learnt = await loadStorageStatus(organisation);
    setStatus((previous) => ({ ...previous, ...learnt }));
  }, [organisation]);

  useEffect(() => {
    // The last answer to arrive wins; loads are not ordered against each other.
    let live = true;
    void loadStorageStatus(organisation).then((learnt) => {
      if (live) setStatus((previous) => ({ ...previous, ...learnt }));
    });
    return () => {
      live = false;
    };
  }, [organisation]);

  const userId = user?.id;
  useEffect(() => {
    setLocalFolder(null);
    if (userId === undefined || userId === null) return;
    let live = true;
    recordingsRootPath(String(userId))
      .then((path) => {
        if (live) setLocalFolder(path);
      })
      .catch((error: unknown) =>
        console.error(
          "[settings] could not resolve local recordings folder:",
          error,
        ),
      );
    return () => {
      live = false;
    };
  }, [userId]);

  const toggle = () => {
    const next = !open;
    setOpen(next);
    if (next && organisation) void reload();
  };

  const connectOrSelect = async (drive: Drive) => {
    const connected =
      drive === "drive" ? status.googleConnected : status.oneDriveConnected;
    if (connected) {
      await setPreference(drive);
      return;
    }
    setConnecting(drive);
    try {
      await connectDrive(drive === "drive" ? "google" : "onedrive");
    } catch (error) {
      console.error(`[settings] failed to start ${drive} connect:`, error);
    } finally {
      setConnecting(null);
    }
  };

  const disconnect = async (drive: Drive) => {
    setConfirmDisconnect(null);
    setDisconnecting(drive);
    try {
      if (drive === "drive") await disconnectGoogleDrive();
      else await disconnectOneDrive();
      await reload();
      if (useStoragePreferenceStore.getState().preference === drive)
        await setPreference("local");
    } catch (error) {
      console.error(`[settings] failed to disconnect ${drive}:`, error);
    } finally {
      setDisconnecting(null);
    }
  };

  const noOrgStorage =
    organisation &&
    !status.managedIncluded &&
    !status.googleConnected &&
    !status.oneDriveConnected &&
    !status.s3Connected;
  const showDriveRows = (connected: boolean) =>
    organisation ? connected : !status.managedDefault;
  const showLocal = (!organisation || noOrgStorage) && !status.managedDefault;

  const driveRow = (drive: Drive) => {
    const connected =
      drive === "drive" ? status.googleConnected : status.oneDriveConnected;
    return (
      <StorageOptionRow
        key={drive}
        tileColor={drive === "drive" ? "#4285F415" : "#0078D415"}
        icon={
          drive === "drive" ? (
            <GoogleIcon size={20} />
          ) : (
            <Cloud size={20} color="#0078D4" />
          )
        }
        title={DRIVE_NAMES[drive]}
        status={
          connecting === drive
            ? "Connecting…"
            : connected
              ? "Connected"
              : "Not Connected"
        }
        connected={connected}
        active={organisation ? false : preference === drive}
        busy={connecting === drive || disconnecting === drive}
        disabled={organisation}
        onClick={() => void connectOrSelect(drive)}
        showDisconnect={!organisation && connected}
        onDisconnect={() => setConfirmDisconnect(drive)}
      />
    );
  };

  return (
    <section
      id="organization-storage-section"
      className="rounded-2xl border border-app-border bg-app-card p-4"
    >
      <div className="flex items-center gap-3">
        <button
          type="button"
          onClick={toggle}
          aria-expanded={open}
          className="flex min-w-0 flex-1 items-center gap-3 text-left"
        >
          <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-lg bg-[#FFF0F0]">
            <Database size={20} color="#FF6B6B" />
          </span>
          <span className="min-w-0 flex-1">
            <span className="block text-[15px] font-semibold text-app-text">
              {organisation ? "Organization Storage" : "Storage Location"}
            </span>
            <span className="block text-[12px] text-app-text-secondary">
              {storageSectionSubtitle(organisation, status, preference)}
            </span>
          </span>
          {open ? <ChevronUp size={20} /> : <ChevronDown size={20} />}
        </button>
        {organisation && (
          <button
            type="button"
            aria-label="Storage information"
            onClick={() => setInfoShown((shown) => !shown)}
          >
            <Info size={18} color="#7a7267" />
          </button>
        )}
      </div>
      {organisation && infoShown && (
        <div
          role="note"
          onClick={() => setInfoShown(false)}
          className="mt-3 rounded-xl bg-app-bg p-3 text-[13px] text-app-text"
        >
          {status.managedIncluded ? (
            "Your plan includes TavroDrive. Every member's recordings are stored securely on our infrastructure — there is nothing to set up."
          ) : admin ? (
            <>
              Manage your organization's storage from the{" "}
              <button
                type="button"
                className="font-semibold text-app-primary underline"
                onClick={(event) => {
                  event.stopPropagation();
                  setInfoShown(false);
                  if (token)
                    void openEnterpriseConsole(token, user?.console_url);
                }}
              >
                Enterprise Console
              </button>
              .
            </>
          ) : (
            "Contact your enterprise admin to manage storage."
          )}
        </div>
      )}
      {open && (
        <div className="mt-4 flex flex-col gap-2">
          {showDriveRows(status.googleConnected) && driveRow("drive")}
          {showDriveRows(status.oneDriveConnected) && driveRow("onedrive")}
          {((organisation && status.managedIncluded) ||
            (!organisation && status.managedDefault)) && (
            <StorageOptionRow
              tileColor="#FFF0F0"
              icon={<Database size={20} color="#FF6B6B" />}
              title="TavroDrive"
              status="Connected · included with your plan"
              connected
              disabled
            />
          )}
          {organisation &&
            !status.managedIncluded &&
            status.requiresOwnS3 &&
            status.s3Connected && (
              <StorageOptionRow
                tileColor="#FF990015"
                icon={<Cloud size={20} color="#FF9900" />}
                title="S3"
                status="Connected"
                connected
                disabled
              />
            )}
          {noOrgStorage && (
            <StorageOptionRow
              tileColor="#F2F2F2"
              icon={<CloudOff size={20} color="#666" />}
              title="No storage connected"
              status={
                admin
                  ? "Connect storage from the web dashboard"
                  : "Your admin has not connected storage yet"
              }
              disabled
            />
          )}
          {showLocal && (
            <StorageOptionRow
              tileColor="#FFF0F0"
              icon={<HardDrive size={20} color="#FF6B6B" />}
              title="Local Device"
              status="Save to this device"
              active={preference === "local"}
              onClick={() => void setPreference("local")}
            />
          )}
          {showLocal && preference === "local" && localFolder && (
            <LocationCard
              title="Saved on this device"
              path={localFolder}
              createIfMissing
              tone="app"
            />
          )}
        </div>
      )}
      {confirmDisconnect && (
        <AlertDialog
          type="warning"
          title={`Disconnect ${DRIVE_NAMES[confirmDisconnect]}?`}
          message={`This will remove your ${DRIVE_NAMES[confirmDisconnect]} integration. Recordings currently stored there will no longer sync, and your storage preference will revert to local device.`}
          buttons={[
            {
              label: "Cancel",
              style: "secondary",
              onClick: () => setConfirmDisconnect(null),
            },
            {
              label: "Disconnect",
              style: "danger",
              onClick: () => void disconnect(confirmDisconnect),
            },
          ]}
          onClose={() => setConfirmDisconnect(null)}
        />
      )}
    </section>
  );
}
