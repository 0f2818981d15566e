// Addresses and contacts fixed when the pages are built. Release builds use the defaults below;
// test and development builds point them elsewhere through TN_* environment variables.

interface TnEnv {
  TN_API_BASE_URL?: string;
  TN_SITE_URL?: string;
  TN_STREAMING_URL?: string;
  TN_SUPPORT_EMAIL?: string;
}

const env = import.meta.env as unknown as TnEnv;

function setting(value: string | undefined, fallback: string): string {
  const trimmed = value?.trim();
  return trimmed ? trimmed : fallback;
}

/** A bare origin gets the service's "/api" path; a value with a path is taken as the full base. */
export function apiBaseUrlFrom(value: string): string {
  const trimmed = value.replace(/\/+$/, "");
  try {
    const path = new URL(trimmed).pathname.replace(/\/+$/, "");
    return path === "" ? `${trimmed}/api` : trimmed;
  } catch {
    return trimmed;
  }
}

/** The service's origin followed by "/api"; endpoint paths are appended to it. */
export const API_BASE_URL = apiBaseUrlFrom(
  setting(env.TN_API_BASE_URL, "https://api.tavronotes.app/api"),
);

/** The web site's origin as configured (normalised by the site-links module). */
export const RAW_SITE_URL = setting(env.TN_SITE_URL, "https://tavronotes.app");

/** The live-transcription socket endpoint. */
export const STREAMING_URL = setting(
  env.TN_STREAMING_URL,
  "wss://stream.tavronotes.app/v1/listen",
);

export const SUPPORT_EMAIL = setting(
  env.TN_SUPPORT_EMAIL,
  "support@tavronotes.app",
);
