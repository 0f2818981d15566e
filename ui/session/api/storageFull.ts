import { openUrl } from "../../native/opener";
import { showAlert } from "../../common/alerts/alertStore";
import { isEnterprisePlan } from "../auth/roles";
import type { UserData } from "../auth/userData";
import {
  ORG_STORAGE_FULL_MESSAGE,
  USER_STORAGE_FULL_MESSAGE,
  openContactUs,
  siteContactUrl,
} from "../siteLinks";
import { isRecord, textField } from "./apiErrorBody";
import { serviceSession } from "./serviceSession";

export const STORAGE_LIMIT_REACHED = "STORAGE_LIMIT_REACHED";
export const STORAGE_ALERT_THROTTLE_MS = 60000;

// When this window last showed the storage-full alert (ms since the epoch).
let lastStorageAlertAt = 0;

export function isStorageFullError(
  status: number | undefined,
  body: unknown,
): boolean {
  return (
    status === 402 &&
    isRecord(body) &&
    isRecord(body.data) &&
    body.data.error_code === STORAGE_LIMIT_REACHED
  );
}

/** A member of an organisation: enterprise plan, or an organisation id on the record. */
export function isOrganizationUser(
  user: UserData | null = serviceSession().user(),
): boolean {
  if (isEnterprisePlan(user)) return true;
  const org = user?.organization_id;
  return org !== null && org !== undefined && String(org) !== "";
}

/** The contact address a storage-full answer carries: data, else extra (only without data), else top level. */
export function storageFullContactUrl(body: unknown): string | null {
  if (!isRecord(body)) return null;
  const nested = isRecord(body.data)
    ? body.data
    : "data" in body
      ? null
      : isRecord(body.extra)
        ? body.extra
        : null;
  return (
    textField(nested?.contact_us_url) || textField(body.contact_us_url) || null
  );
}

export function handleStorageFull(
  status: number | undefined,
  body: unknown,
): void {
  if (!isStorageFullError(status, body)) return;
  console.info("[API] storage limit reached; showing the storage-full alert");
  showStorageFullAlert(storageFullContactUrl(body) ?? undefined);
}

/** At most once a minute per window: the storage-full alert with "Not Now" and "Contact Us". */
export function showStorageFullAlert(contactUrl?: string): void {
  const now = Date.now();
  if (now - lastStorageAlertAt < STORAGE_ALERT_THROTTLE_MS) return;
  lastStorageAlertAt = now;
  const address = contactUrl ? contactUrl : siteContactUrl();
  const organization = isOrganizationUser();
  showAlert({
    type: "warning",
    title: "TavroDrive Storage Full",
    message: organization
      ? "Your organization has used all of its TavroDrive storage. Contact us to get more space, or switch to your own storage from the Enterprise Console."
      : "You've used all 50 GB of your TavroDrive storage. Contact us to get more space, or switch to another storage in Settings.",
    buttons: [
      { label: "Not Now", style: "secondary" },
      {
        label: "Contact Us",
        style: "primary",
        onClick: () => {
          if (serviceSession().token()) {
            openContactUs(
              "inquiry",
              isOrganizationUser()
                ? ORG_STORAGE_FULL_MESSAGE
                : USER_STORAGE_FULL_MESSAGE,
            );
            return;
          }
          openUrl(address).catch((error: unknown) =>
            console.error("[API] Could not open contact page:", error),
          );
        },
      },
    ],
  });
}

/** Forgets the last alert time (tests). */
export function resetStorageAlertThrottleForTest(): void {
  lastStorageAlertAt = 0;
}
