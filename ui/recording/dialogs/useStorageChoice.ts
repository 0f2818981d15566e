import { useEffect, useRef, useState } from "react";
import { openUrl } from "../../native/opener";
import { getCurrentWindow } from "../../native/window";
import { useAuthStore } from "../../session/auth/authStore";
import { isEnterprisePlan } from "../../session/auth/roles";
import {
  mustUseCloud,
  usesManagedStorage,
  type RecordingPolicy,
} from "../../session/storage/recordingPolicy";
import {
  fetchGoogleDriveAuthorizeUrl,
  fetchGoogleDriveStatus,
  fetchOneDriveAuthorizeUrl,
  fetchOneDriveStatus,
  fetchRecordingPolicy,
} from "../../session/storage/storageApi";
import {
  defaultCloudTarget,
  effectiveStoragePreference,
  isStorageLocation,
  type StorageLocation,
} from "../../session/storage/storageLocation";
import { useStoragePreferenceStore } from "../../session/storage/storagePreferenceStore";
import { providerName } from "./saveDialogRules";

type Drive = "onedrive" | "drive";

async function driveStatuses(): Promise<{ onedrive: boolean; drive: boolean }> {
  const [one, google] = await Promise.all([
    fetchOneDriveStatus(),
    fetchGoogleDriveStatus(),
  ]);
  return {
    onedrive: Boolean(one?.connected),
    drive: Boolean(google?.connected),
  };
}

function policyProvider(
  policy: RecordingPolicy | null,
): StorageLocation | null {
  const provider = policy?.mobile_provider;
  return isStorageLocation(provider) ? provider : null;
}

/** The save dialog's storage state: policy, drive connections, the chosen location. */
export function useStorageChoice() {
  const [organisationMember] = useState(() =>
    isEnterprisePlan(useAuthStore.getState().user),
  );
  const [location, setLocation] = useState<StorageLocation>(() =>
    defaultCloudTarget(
      useAuthStore.getState().user,
      effectiveStoragePreference(
        useStoragePreferenceStore.getState().preference,
      ),
    ),
  );
  const [policy, setPolicy] = useState<RecordingPolicy | null>(null);
  const [connected, setConnected] = useState({ onedrive: false, drive: false });
  const [connecting, setConnecting] = useState<Drive | null>(null);
  const [notConnected, setNotConnected] = useState<Drive | null>(null);
  const [connectionFailed, setConnectionFailed] = useState<string | null>(null);
  const open = useRef(true);
  const focusOff = useRef<(() => void) | null>(null);

  useEffect(() => {
    open.current = true;
    if (organisationMember) {
      fetchRecordingPolicy()
        .then((p) => {
          if (!open.current) return;
          setPolicy(p);
          const provider = policyProvider(p);
          if (mustUseCloud(p) && provider) setLocation(provider);
        })
        .catch((error: unknown) =>
          console.warn("[save] enterprise policy check failed:", error),
        );
    } else {
      driveStatuses()
        .then((s) => open.current && setConnected(s))
        .catch((error: unknown) =>
          console.warn("[save] storage connection check failed:", error),
        );
      fetchRecordingPolicy()
        .then((p) => {
          if (!open.current) return;
          setPolicy(p);
          const provider = policyProvider(p);
          if (usesManagedStorage(p) && provider) setLocation(provider);
          else setLocation((current) => (current === "s3" ? "local" : current));
        })
        .catch((error: unknown) =>
          console.warn("[save] recording policy check failed:", error),
        );
    }
    return () => {
      open.current = false;
      focusOff.current?.();
      focusOff.current = null;
    };
  }, [organisationMember]);

  const choose = (choice: StorageLocation) => {
    if (choice === "local") return setLocation("local");
    const drive = choice as Drive;
    if (connected[drive]) setLocation(drive);
    else setNotConnected(drive);
  };

  const connect = async (drive: Drive) => {
    setNotConnected(null);
    setConnecting(drive);
    try {
      const auth =
        drive === "onedrive"
          ? await fetchOneDriveAuthorizeUrl()
          : await fetchGoogleDriveAuthorizeUrl();
      await openUrl(auth.authorization_url);
    } catch (error) {
      console.error(`[save] failed to start ${drive} connect:`, error);
      if (open.current) {
        setConnectionFailed(providerName(drive));
        setConnecting(null);
      }
      return;
    }
    focusOff.current?.();
    focusOff.current = null;
    const off = await getCurrentWindow().onFocusChanged((focused) => {
      if (!focused) return;
      driveStatuses()
        .then((s) => {
          if (!open.current) return;
          setConnected(s);
          if (s[drive]) {
            setLocation(drive);
            setConnecting(null);
            focusOff.current?.();
            focusOff.current = null;
          }
        })
        .catch((error: unknown) =>
          console.warn("[save] storage connection re-check failed:", error),
        );
    });
    if (open.current) focusOff.current = off;
    else off();
  };

  return {
    organisationMember,
    location,
    policy,
    connected,
    connecting,
    notConnected,
    connectionFailed,
    choose,
    connect,
    dismissNotConnected: () => setNotConnected(null),
    dismissConnectionFailed: () => setConnectionFailed(null),
  };
}
