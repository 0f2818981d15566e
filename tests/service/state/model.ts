import type { JsonObject } from "../core/http";

export type PlanKey = "free" | "enterprise";
export type DriveProvider = "google" | "onedrive";
export type OtpPurpose = "login" | "signup";

/** Where an organisation keeps its recordings once its administrator has chosen. */
export type OrganisationStorage =
  "none" | "managed" | "google_drive" | "onedrive" | "own_s3";

export interface Organisation {
  id: string;
  name: string;
  maxUsers: number;
  storage: OrganisationStorage;
  /** The organisation must bring its own object storage (no managed storage included). */
  requiresOwnS3: boolean;
  /** Whether the recording policy forces its storage on members. */
  mustUseCloud: boolean;
  storageLabel: string | null;
}

export interface UserAccount {
  id: number;
  email: string;
  name: string;
  plan: PlanKey;
  organisationId: string | null;
  /** Organisation administrator (meaningful only with an organisation). */
  isOrgAdmin: boolean;
  maxRecordingMinutes: number | null;
  recordingWarningMinutes: number;
  /** True until the first verified code of this account has been answered. */
  firstSignInPending: boolean;
  profilePicUrl: string | null;
  termsAcceptedAt: string | null;
  createdAt: string;
  emailNotifications: boolean;
  drives: Record<DriveProvider, boolean>;
  /** A recording policy answered for this user instead of the organisation's (null = none set). */
  policyOverride: JsonObject | null;
  /** Fields laid over the user record as answered (test control only). */
  recordOverrides: JsonObject;
}

export const INDIVIDUAL_MAX_USERS = 1;
export const DEFAULT_ENTERPRISE_MAX_USERS = 5;
export const DEFAULT_MAX_RECORDING_MINUTES = 180;
export const DEFAULT_RECORDING_WARNING_MINUTES = 5;
