import { apiClient } from "../api/apiClient";

export const FEEDBACK_TYPES = [
  { value: "inquiry", label: "Inquiry" },
  { value: "bug", label: "Bug" },
  { value: "complaint", label: "Complaint" },
  { value: "feature", label: "Feature" },
  { value: "billing", label: "Billing" },
] as const;

export type FeedbackType = (typeof FEEDBACK_TYPES)[number]["value"];

export function isFeedbackType(value: unknown): value is FeedbackType {
  return FEEDBACK_TYPES.some((t) => t.value === value);
}

/** The body of a contact message. */
export interface ContactMessage {
  name: string;
  email: string;
  message: string;
  platform: "DESKTOP";
  type: string;
  phone?: string;
}

export function contactMessage(
  name: string | null | undefined,
  email: string | null | undefined,
  message: string,
  type: FeedbackType,
  phone?: string,
): ContactMessage {
  const body: ContactMessage = {
    name: name ? name : "User",
    email: email ?? "",
    message,
    platform: "DESKTOP",
    type: type.toUpperCase(),
  };
  const trimmedPhone = phone?.trim() ?? "";
  if (trimmedPhone) body.phone = trimmedPhone;
  return body;
}

export async function sendContactMessage(
  name: string | null | undefined,
  email: string | null | undefined,
  message: string,
  type: FeedbackType,
  phone?: string,
): Promise<void> {
  await apiClient.post(
    "/contact",
    contactMessage(name, email, message, type, phone),
  );
}
