import { settingsStore } from "../../native/store";
import { isRecord } from "../api/apiErrorBody";
import { PENDING_USER_MODE_TTL_MS, type UserModeKey } from "./constants";

export const PENDING_USER_MODE_KEY = "pendingUserMode";

export interface PendingUserMode {
  mode: UserModeKey;
  at: number;
  email?: string;
}

function normalizeEmail(email: string | null | undefined): string {
  return (email ?? "").trim().toLowerCase();
}

/** Remembers the mode chosen before signing in; failures never reach the user. */
export async function savePendingUserMode(
  mode: UserModeKey,
  email?: string | null,
): Promise<void> {
  const record: PendingUserMode = { mode, at: Date.now() };
  const normalized = normalizeEmail(email);
  if (normalized) record.email = normalized;
  await settingsStore.set(PENDING_USER_MODE_KEY, record).catch(() => undefined);
}

export async function clearPendingUserMode(): Promise<void> {
  await settingsStore.delete(PENDING_USER_MODE_KEY).catch(() => undefined);
}

function isValidFor(value: unknown, email: string): value is PendingUserMode {
  if (!isRecord(value)) return false;
  if (value.mode !== "free" && value.mode !== "enterprise") return false;
  if (
    typeof value.at !== "number" ||
    Date.now() - value.at > PENDING_USER_MODE_TTL_MS
  )
    return false;
  if (value.email === undefined || !email) return true;
  return value.email === email;
}

/** The remembered mode for this address, if still valid; an invalid record is deleted. */
export async function takePendingUserMode(
  email: string | null | undefined,
): Promise<UserModeKey | null> {
  let value: unknown;
  try {
    value = await settingsStore.get(PENDING_USER_MODE_KEY);
  } catch {
    return null;
  }
  if (value === undefined) return null;
  if (isValidFor(value, normalizeEmail(email))) return value.mode;
  await clearPendingUserMode();
  return null;
}
