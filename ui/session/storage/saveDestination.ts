import { isEnterpriseAdmin } from "../auth/roles";
import type { UserData } from "../auth/userData";
import {
  mustUseCloud,
  usesManagedStorage,
  type RecordingPolicy,
} from "./recordingPolicy";
import { fetchRecordingPolicy } from "./storageApi";
import {
  effectiveStoragePreference,
  type StorageLocation,
} from "./storageLocation";
import { useStoragePreferenceStore } from "./storagePreferenceStore";

/** Where a new recording is saved: the organisation's mandate, the dialog's choice, managed storage, or the preference. */
export async function resolveSaveDestination(
  override?: StorageLocation,
  readPolicy: () => Promise<RecordingPolicy | null> = fetchRecordingPolicy,
): Promise<StorageLocation> {
  let policy: RecordingPolicy | null = null;
  try {
    policy = await readPolicy();
  } catch (error) {
    console.warn(
      "[recording] enterprise policy check failed — falling back to the user's storage preference:",
      error,
    );
  }
  if (policy && mustUseCloud(policy))
    return policy.mobile_provider as StorageLocation;
  if (override) return override;
  if (policy && usesManagedStorage(policy) && policy.mobile_provider)
    return policy.mobile_provider as StorageLocation;
  return effectiveStoragePreference(
    useStoragePreferenceStore.getState().preference,
  );
}

/** An organisation administrator who has not chosen the organisation's storage yet. */
export function needsStorageSetup(
  user: UserData | null | undefined,
  token?: string | null,
): boolean {
  return (
    user?.storage_setup_required === true && isEnterpriseAdmin(user, token)
  );
}
