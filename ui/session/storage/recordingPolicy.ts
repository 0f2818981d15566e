import { isRecord } from "../api/apiErrorBody";
import { useAuthStore } from "../auth/authStore";
import { isEnterprisePlan } from "../auth/roles";
import type { UserData } from "../auth/userData";

/** The organisation's rule for where recordings go. */
export interface RecordingPolicy {
  org_id?: string | null;
  must_use_cloud?: boolean;
  can_save_locally?: boolean;
  provider?: string | null;
  mobile_provider?: string | null;
  storage_provider?: string | null;
  managed_storage?: boolean;
  storage_label?: string | null;
  [field: string]: unknown;
}

function isEmptyPolicy(policy: unknown): boolean {
  return !isRecord(policy) || Object.keys(policy).length === 0;
}

/**
 * An individual whom the service reports on managed storage without an organisation chooses freely:
 * such a policy is turned into one that allows local saving and names no provider.
 */
export function normalizeRecordingPolicy(
  policy: RecordingPolicy | null | undefined,
  user: UserData | null = useAuthStore.getState().user,
): RecordingPolicy | null {
  if (!policy || isEmptyPolicy(policy)) return policy ?? null;
  if (
    policy.org_id ||
    policy.managed_storage !== true ||
    policy.mobile_provider !== "s3" ||
    isEnterprisePlan(user)
  ) {
    return policy;
  }
  return {
    ...policy,
    must_use_cloud: false,
    can_save_locally: true,
    provider: null,
    mobile_provider: null,
    storage_provider: null,
    managed_storage: false,
    storage_label: null,
  };
}

export function mustUseCloud(
  policy: RecordingPolicy | null | undefined,
): boolean {
  return policy?.must_use_cloud === true && Boolean(policy.mobile_provider);
}

export function usesManagedStorage(
  policy: RecordingPolicy | null | undefined,
): boolean {
  return (
    mustUseCloud(policy) ||
    (policy?.managed_storage === true && policy.mobile_provider === "s3")
  );
}

export function usesManagedS3(
  policy: RecordingPolicy | null | undefined,
): boolean {
  return usesManagedStorage(policy) && policy?.mobile_provider === "s3";
}

export function policyStorageLabel(
  policy: RecordingPolicy | null | undefined,
): string {
  if (policy?.storage_label) return policy.storage_label;
  switch (policy?.mobile_provider) {
    case "onedrive":
      return "OneDrive";
    case "drive":
      return "Google Drive";
    case "s3":
      return policy.managed_storage === true ? "TavroDrive" : "Amazon S3";
    default:
      return "organization storage";
  }
}
