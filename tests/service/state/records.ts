import type { JsonObject } from "../core/http";
import type { Organisation, UserAccount } from "./model";
import { INDIVIDUAL_MAX_USERS } from "./model";

/** The organisation administrator must still choose where recordings go. */
export function storageSetupRequired(
  user: UserAccount,
  org: Organisation | undefined,
): boolean {
  return (
    user.plan === "enterprise" &&
    user.isOrgAdmin &&
    org !== undefined &&
    org.storage === "none"
  );
}

/** The user record (`UserData`) as the service answers it. */
export function userRecord(
  user: UserAccount,
  org: Organisation | undefined,
  consoleUrl: string,
): JsonObject {
  const enterprise = user.plan === "enterprise" && org !== undefined;
  const admin = enterprise && user.isOrgAdmin;
  const record: JsonObject = {
    id: user.id,
    email: user.email,
    name: user.name,
    role: admin
      ? "enterprise_admin"
      : enterprise
        ? "enterprise_member"
        : "user",
    effective_plan: enterprise ? "enterprise" : "free",
    organization_id: enterprise ? org.id : null,
    organization_name: enterprise ? org.name : null,
    is_admin: admin,
    is_enterprise_admin: admin,
    max_users: enterprise ? org.maxUsers : INDIVIDUAL_MAX_USERS,
    max_recording_minutes: user.maxRecordingMinutes,
    recording_warning_minutes: user.recordingWarningMinutes,
    storage_setup_required: storageSetupRequired(user, org),
    console_url: consoleUrl,
    is_new_user: user.firstSignInPending,
    profile_pic_url: user.profilePicUrl,
    tandc: user.termsAcceptedAt !== null,
    tandc_ts: user.termsAcceptedAt,
    created_at: user.createdAt,
  };
  return { ...record, ...user.recordOverrides };
}

/** The organisation's storage as `GET /enterprise/cloud/status` reports it. */
export function cloudStatus(org: Organisation): JsonObject {
  const drive = org.storage === "google_drive" || org.storage === "onedrive";
  return {
    provider: drive ? org.storage : null,
    connected: drive,
    s3_connected: org.storage === "own_s3",
    requires_own_s3: org.requiresOwnS3,
  };
}

const STORAGE_PROVIDER: Record<
  Exclude<Organisation["storage"], "none">,
  { provider: string; mobile: string }
> = {
  managed: { provider: "s3", mobile: "s3" },
  own_s3: { provider: "s3", mobile: "s3" },
  google_drive: { provider: "google_drive", mobile: "drive" },
  onedrive: { provider: "onedrive", mobile: "onedrive" },
};

/** The organisation's recording policy as `GET /enterprise/recording/policy` reports it. */
export function recordingPolicy(org: Organisation): JsonObject {
  if (org.storage === "none") {
    return {
      org_id: org.id,
      must_use_cloud: false,
      can_save_locally: true,
      provider: null,
      mobile_provider: null,
      storage_provider: null,
      managed_storage: false,
      storage_label: org.storageLabel,
    };
  }
  const names = STORAGE_PROVIDER[org.storage];
  return {
    org_id: org.id,
    must_use_cloud: org.mustUseCloud,
    can_save_locally: !org.mustUseCloud,
    provider: names.provider,
    mobile_provider: names.mobile,
    storage_provider: names.provider,
    managed_storage: org.storage === "managed",
    storage_label: org.storageLabel,
  };
}
