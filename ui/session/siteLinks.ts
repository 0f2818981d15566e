import { RAW_SITE_URL } from "./buildConfig";

/** Trims the configured origin and drops one trailing "/". */
export function normalizeSiteUrl(raw: string): string {
  const trimmed = raw.trim();
  return trimmed.endsWith("/") ? trimmed.slice(0, -1) : trimmed;
}

export const SITE_URL = normalizeSiteUrl(RAW_SITE_URL);
export const siteOrigin = SITE_URL;

export const ORG_STORAGE_FULL_MESSAGE =
  "Hi, our organization has used all of its TavroDrive storage and needs more space. Please get in touch.";
export const USER_STORAGE_FULL_MESSAGE =
  "Hi, I've used all 50 GB of my TavroDrive storage and need more space. Please get in touch.";

/** The web site's sign-in address for a session token (the site signs the user in with it). */
export function siteLoginUrl(token: string, origin: string = SITE_URL): string {
  return `${origin}/login?token=${encodeURIComponent(token)}`;
}

export function siteContactUrl(origin: string = SITE_URL): string {
  return `${origin}/contact`;
}

/** The in-app contact form's route, with an optional preset feedback type and message. */
export function contactUsRoute(
  feedbackType?: string,
  message?: string,
): string {
  const params = new URLSearchParams();
  if (feedbackType) params.set("feedbackType", feedbackType);
  if (message) params.set("message", message);
  const query = params.toString();
  return query ? `/contact-us?${query}` : "/contact-us";
}

/** Moves the current window to the contact form. */
export function openContactUs(feedbackType?: string, message?: string): void {
  window.location.hash = contactUsRoute(feedbackType, message);
}
