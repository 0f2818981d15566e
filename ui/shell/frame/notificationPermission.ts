import {
  isPermissionGranted,
  requestPermission,
} from "../../native/notification";

/** Asks for notification permission unless it is granted already. */
export async function ensureNotificationPermission(): Promise<void> {
  const known =
    typeof Notification !== "undefined" ? Notification.permission : "default";
  let granted: boolean;
  if (known === "granted") granted = true;
  else if (known === "denied") granted = false;
  else granted = (await isPermissionGranted()) === true;
  if (!granted) await requestPermission();
}
