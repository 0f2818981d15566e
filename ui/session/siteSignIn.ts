import { openUrl } from "../native/opener";
import { siteLoginUrl } from "./siteLinks";
import { isTrustedSiteAddress, redactToken } from "./trustedSite";

/** Opens the web site signed in with the session token, only on the service's own domain. */
export async function openSiteSignedIn(token: string): Promise<boolean> {
  const address = siteLoginUrl(token);
  if (!isTrustedSiteAddress(address)) {
    console.warn(
      "[site] not opening the web site: its address is not on the service's own HTTPS domain",
    );
    return false;
  }
  try {
    await openUrl(address);
    return true;
  } catch (error) {
    console.warn(
      "[site] could not open the web site:",
      redactToken(String(error), token),
    );
    return false;
  }
}
