import axios from "axios";
import { apiClient } from "../api/apiClient";
import { isRecord, textField } from "../api/apiErrorBody";
import { unwrapEnvelope } from "../api/envelope";
import {
  DEFAULT_ENTERPRISE_MAX_USERS,
  ORG_STORAGE_GB,
  USER_MODE_NAMES,
  type UserModeKey,
} from "./constants";

export interface UserMode {
  key: string;
  max_users: number;
}

export interface PlansAnswer {
  plans: UserMode[];
  contact_us_url: string | null;
}

export interface UserModeOption {
  key: UserModeKey;
  name: string;
  maxUsers: number;
  features: string[];
}

export async function fetchPlans(): Promise<PlansAnswer> {
  const response = await apiClient.get("/plans");
  return unwrapEnvelope<PlansAnswer>(response.data);
}

/** The service refused a user-mode choice with an error code of its own. */
export class SelectPlanError extends Error {
  readonly code: string;
  readonly details: string | null;
  readonly contactUsRequired: boolean;
  readonly contactUsUrl: string | null;
  readonly maxUsers: number | null;
  readonly status: number | null;

  constructor(
    status: number | null,
    body: Record<string, unknown>,
    data: Record<string, unknown>,
  ) {
    super(
      textField(data.details) ||
        textField(body.message) ||
        "Could not change your plan.",
    );
    this.name = "SelectPlanError";
    this.code = String(data.error_code);
    this.details = textField(data.details);
    this.contactUsRequired = data.contact_us_required === true;
    this.contactUsUrl = textField(data.contact_us_url);
    this.maxUsers = typeof data.max_users === "number" ? data.max_users : null;
    this.status = status;
  }
}

/** Chooses the user mode; the answer may carry a new session token. */
export async function selectPlan(
  plan: UserModeKey,
  users?: number,
): Promise<Record<string, unknown> | null> {
  try {
    const response = await apiClient.post(
      "/plans/select",
      users === undefined ? { plan } : { plan, users },
    );
    const answer: unknown = unwrapEnvelope(response.data);
    return isRecord(answer) ? answer : null;
  } catch (error) {
    if (axios.isAxiosError(error)) {
      const body: unknown = error.response?.data;
      if (
        isRecord(body) &&
        isRecord(body.data) &&
        body.data.error_code !== undefined &&
        body.data.error_code !== null
      ) {
        throw new SelectPlanError(
          error.response?.status ?? null,
          body,
          body.data,
        );
      }
    }
    throw error;
  }
}

export function userModeFeatures(key: UserModeKey): string[] {
  return key === "free"
    ? [
        "No monthly minutes limit",
        "Save on your device or your own Google Drive / OneDrive",
      ]
    : [
        "No monthly minutes limit",
        `TavroDrive cloud storage (${ORG_STORAGE_GB} GB for your organization)`,
        "Or choose your drive: Google Drive / OneDrive",
      ];
}

export function userModeSubtitle(maxUsers: number): string {
  return `${maxUsers === 1 ? "1 user" : `Up to ${maxUsers} users`} · No payment required`;
}

/** Always Individual then Enterprise, with the user limits the service reports. */
export function userModeOptions(
  plans: readonly UserMode[] | null | undefined,
): UserModeOption[] {
  const defaults: Record<UserModeKey, number> = {
    free: 1,
    enterprise: DEFAULT_ENTERPRISE_MAX_USERS,
  };
  return (["free", "enterprise"] as const).map((key) => {
    const entry = Array.isArray(plans)
      ? plans.find((p) => isRecord(p) && p.key === key)
      : undefined;
    const maxUsers =
      entry && typeof entry.max_users === "number"
        ? entry.max_users
        : defaults[key];
    return {
      key,
      name: USER_MODE_NAMES[key],
      maxUsers,
      features: userModeFeatures(key),
    };
  });
}
