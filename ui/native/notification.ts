import { invoke } from "./invoke";

export type NotificationPermission = "granted" | "denied" | "default";

export async function isPermissionGranted(): Promise<boolean | null> {
  return invoke<boolean | null>(
    "plugin:notification|is_permission_granted",
    {},
  );
}

export async function requestPermission(): Promise<NotificationPermission> {
  return invoke<NotificationPermission>(
    "plugin:notification|request_permission",
    {},
  );
}

export async function sendNotification(options: {
  title: string;
  body?: string;
}): Promise<void> {
  await invoke("plugin:notification|notify", {
    options: { title: options.title, body: options.body ?? "" },
  });
}
