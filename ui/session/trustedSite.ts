import { API_BASE_URL } from "./buildConfig";
import { SITE_URL } from "./siteLinks";

const LOOPBACK_HOSTS = new Set(["127.0.0.1", "localhost", "[::1]"]);

function hostOf(address: string): string | null {
  try {
    return new URL(address).hostname.toLowerCase();
  } catch {
    return null;
  }
}

/** The service's own domains: the web site's host (without "www.") and the API's parent domain. */
function ownDomains(siteUrl: string, apiBaseUrl: string): string[] {
  const domains: string[] = [];
  const site = hostOf(siteUrl);
  if (site) domains.push(site.replace(/^www\./, ""));
  const api = hostOf(apiBaseUrl);
  if (api) domains.push(api, api.split(".").slice(1).join("."));
  return domains.filter((d) => d.includes(".") && !LOOPBACK_HOSTS.has(d));
}

/**
 * Whether an address may receive the session token in its query: HTTPS on the service's own domain,
 * or exactly the configured web site (a loopback site in test builds).
 */
export function isTrustedSiteAddress(
  address: string,
  siteUrl: string = SITE_URL,
  apiBaseUrl: string = API_BASE_URL,
): boolean {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return false;
  }
  if (url.username || url.password) return false;
  const host = url.hostname.toLowerCase();
  let site: URL | null = null;
  try {
    site = new URL(siteUrl);
  } catch {
    site = null;
  }
  if (
    site &&
    url.origin === site.origin &&
    (url.protocol === "https:" || LOOPBACK_HOSTS.has(host))
  )
    return true;
  if (url.protocol !== "https:") return false;
  return ownDomains(siteUrl, apiBaseUrl).some(
    (domain) => host === domain || host.endsWith(`.${domain}`),
  );
}

/** Removes the token from a text before it is logged. */
export function redactToken(
  text: string,
  token: string | null | undefined,
): string {
  if (!token) return text;
  return text
    .split(token)
    .join("[token]")
    .split(encodeURIComponent(token))
    .join("[token]");
}
