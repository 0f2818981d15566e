import { isRecord } from "../api/apiErrorBody";

/** Claims of the session token the pages use for interface decisions (the service checks rights). */
export interface TokenClaims {
  effective_plan?: string | null;
  organization_id?: string | number | null;
  is_admin?: boolean;
}

/** The token's payload as JSON, unverified; null when it cannot be read. */
export function decodeTokenClaims(
  token: string | null | undefined,
): Record<string, unknown> | null {
  if (!token) return null;
  const part = token.split(".")[1];
  if (!part) return null;
  try {
    let base64 = part.replace(/-/g, "+").replace(/_/g, "/");
    while (base64.length % 4 !== 0) base64 += "=";
    const binary = atob(base64);
    const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
    const json: unknown = JSON.parse(
      new TextDecoder("utf-8", { fatal: true }).decode(bytes),
    );
    return isRecord(json) ? json : null;
  } catch {
    return null;
  }
}

/** The mapped claims, or an empty record when there is no readable token. */
export function TokenClaims(token: string | null | undefined): TokenClaims {
  const claims = decodeTokenClaims(token);
  if (!claims) return {};
  const plan = claims.planType;
  const org = claims.organizationId;
  return {
    effective_plan: typeof plan === "string" ? plan : null,
    organization_id:
      typeof org === "string" || typeof org === "number" ? org : null,
    is_admin: claims.isAdmin === true,
  };
}
