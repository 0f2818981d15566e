import { apiClient } from "../api/apiClient";
import { isRecord } from "../api/apiErrorBody";
import { unwrapEnvelope } from "../api/envelope";

/** Whether the service e-mails the user reminders of action items. */
export interface NotificationPreferences {
  email_notifications: boolean;
}

export async function updateUserName(name: string): Promise<void> {
  await apiClient.post("/database/update/user-details", { name });
}

/** The one multipart upload that goes through the service client itself. */
export async function uploadProfilePicture(
  bytes: Uint8Array,
  fileName: string,
  contentType: string,
): Promise<string> {
  const form = new FormData();
  form.append(
    "profile_pic",
    new Blob([bytes as BlobPart], { type: contentType }),
    fileName,
  );
  const response = await apiClient.post("/auth/profile-picture", form);
  const answer: unknown = unwrapEnvelope(response.data);
  const url = isRecord(answer) ? answer.profile_pic_url : undefined;
  if (typeof url !== "string" || !url)
    throw new Error("The service sent no picture address.");
  return url;
}

export async function deleteAccount(): Promise<void> {
  await apiClient.delete("/auth/account");
}

export async function fetchNotificationPreferences(): Promise<NotificationPreferences> {
  const response = await apiClient.get("/auth/notification-preferences");
  return unwrapEnvelope<NotificationPreferences>(response.data);
}

export async function updateNotificationPreferences(
  enabled: boolean,
): Promise<NotificationPreferences> {
  const response = await apiClient.put("/auth/notification-preferences", {
    email_notifications: enabled,
  });
  return unwrapEnvelope<NotificationPreferences>(response.data);
}

export const PICTURE_EXTENSIONS = ["jpg", "jpeg", "png", "webp"] as const;

/** The picture's file name: the last path component, or "profile.jpg". */
export function pictureFileName(path: string): string {
  const last = path.split(/[/\\]/).pop() ?? "";
  return last || "profile.jpg";
}

export function pictureContentType(fileName: string): string {
  const extension = fileName.includes(".")
    ? (fileName.split(".").pop() ?? "").toLowerCase()
    : "";
  if (extension === "png") return "image/png";
  if (extension === "webp") return "image/webp";
  return "image/jpeg";
}

/** The avatar's letter: first of the e-mail, else of the name, else "U", in upper case. */
export function avatarInitial(
  email: string | null | undefined,
  name: string | null | undefined,
): string {
  const source = email || name || "U";
  return source.charAt(0).toUpperCase();
}
