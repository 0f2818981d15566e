export { SUPPORT_EMAIL } from "../buildConfig";

export const OTP_LENGTH = 4;
export const OTP_RESEND_SECONDS = 60;
export const ORG_STORAGE_GB = 50;
export const DEFAULT_ENTERPRISE_MAX_USERS = 5;
export const USER_MODE_FAILED_TEXT =
  "Could not set your user mode. Please try again.";
export const LOGO_ASSET = "/assets/logo-vO6iYAOg.svg";
export const PENDING_USER_MODE_TTL_MS = 1800000;

export type UserModeKey = "free" | "enterprise";

export const USER_MODE_NAMES: Readonly<Record<UserModeKey, string>> = {
  free: "Individual",
  enterprise: "Enterprise",
};

export function enterpriseContactPreset(maxUsers: number): string {
  return `Hi, we need the Enterprise user mode for more than ${maxUsers} users. Please get in touch.`;
}
