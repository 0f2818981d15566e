import { TokenClaims } from "./tokenClaims";
import type { UserData } from "./userData";

export type EffectivePlan = "enterprise" | "free";

const ADMIN_ROLES = new Set(["enterprise_admin", "enterprise_admin_comp"]);

export function effectivePlan(
  user: UserData | null | undefined,
): EffectivePlan {
  const plan = user?.effective_plan;
  return typeof plan === "string" && plan.toLowerCase() === "enterprise"
    ? "enterprise"
    : "free";
}

export function isEnterprisePlan(user: UserData | null | undefined): boolean {
  return effectivePlan(user) === "enterprise";
}

/** An organisation administrator; the token's unverified claim counts only for interface decisions. */
export function isEnterpriseAdmin(
  user: UserData | null | undefined,
  token?: string | null,
): boolean {
  if (!user || !isEnterprisePlan(user)) return false;
  const role = typeof user.role === "string" ? user.role.toLowerCase() : "";
  if (ADMIN_ROLES.has(role)) return true;
  if (user.is_admin === true || user.is_enterprise_admin === true) return true;
  return token ? TokenClaims(token).is_admin === true : false;
}

export function userModeBadgeLabel(
  user: UserData | null | undefined,
): "ENTERPRISE" | "INDIVIDUAL" {
  return isEnterprisePlan(user) ? "ENTERPRISE" : "INDIVIDUAL";
}
