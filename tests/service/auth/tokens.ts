import { randomBytes, randomUUID } from "node:crypto";
import { SignJWT, jwtVerify, errors as joseErrors } from "jose";
import { HttpError } from "../core/http";
import type { Organisation, UserAccount } from "../state/model";

export const TOKEN_ISSUER = "tavronotes-stand-in";
export const TOKEN_AUDIENCE = "tavronotes-desktop";
/** There is no refresh call, so sessions last long: 30 days unless configured otherwise. */
export const DEFAULT_TOKEN_TTL_SECONDS = 30 * 24 * 60 * 60;
export const MIN_SIGNING_KEY_BYTES = 32;

/** The claims the stand-in puts into every session token. */
export interface SessionClaims {
  sub: string;
  userId: number;
  email: string;
  planType: "free" | "enterprise";
  organizationId: string | null;
  isAdmin: boolean;
  role: string;
  /** The service-state generation the token belongs to; a reset voids older tokens. */
  gen: number;
  iat: number;
  exp: number;
  iss: string;
  aud: string;
  jti: string;
}

export type TokenRejection = "expired" | "invalid";

/**
 * Signs and checks HS256 session tokens. The key comes from the configuration or is drawn at
 * random when the stand-in starts; it is never logged or answered.
 */
export class TokenIssuer {
  private readonly key: Uint8Array;

  constructor(
    key: Uint8Array | string | undefined,
    private readonly ttlSeconds: number,
    private readonly now: () => number,
  ) {
    this.key = signingKeyFrom(key);
  }

  async issue(
    user: UserAccount,
    org: Organisation | undefined,
    generation: number,
    options: { ttlSeconds?: number } = {},
  ): Promise<string> {
    const enterprise = user.plan === "enterprise" && org !== undefined;
    const admin = enterprise && user.isOrgAdmin;
    const iat = Math.floor(this.now() / 1000);
    const exp = iat + (options.ttlSeconds ?? this.ttlSeconds);
    return new SignJWT({
      userId: user.id,
      email: user.email,
      planType: enterprise ? "enterprise" : "free",
      organizationId: enterprise ? org.id : null,
      isAdmin: admin,
      role: admin
        ? "enterprise_admin"
        : enterprise
          ? "enterprise_member"
          : "user",
      gen: generation,
    })
      .setProtectedHeader({ alg: "HS256", typ: "JWT" })
      .setSubject(String(user.id))
      .setIssuer(TOKEN_ISSUER)
      .setAudience(TOKEN_AUDIENCE)
      .setIssuedAt(iat)
      .setExpirationTime(exp)
      .setJti(randomUUID())
      .sign(this.key);
  }

  /** Verifies signature, algorithm, issuer, audience and expiry; answers the claims. */
  async verify(
    token: string,
  ): Promise<
    { ok: true; claims: SessionClaims } | { ok: false; reason: TokenRejection }
  > {
    try {
      const { payload } = await jwtVerify(token, this.key, {
        algorithms: ["HS256"],
        issuer: TOKEN_ISSUER,
        audience: TOKEN_AUDIENCE,
        currentDate: new Date(this.now()),
        requiredClaims: ["sub", "exp", "iat"],
      });
      if (typeof payload.gen !== "number" || typeof payload.sub !== "string") {
        return { ok: false, reason: "invalid" };
      }
      return { ok: true, claims: payload as unknown as SessionClaims };
    } catch (error) {
      if (error instanceof joseErrors.JWTExpired)
        return { ok: false, reason: "expired" };
      return { ok: false, reason: "invalid" };
    }
  }
}

/**
 * The signing key: bytes as given, text as UTF-8, or 32 random bytes when none is configured.
 * A configured key shorter than 32 bytes is refused rather than used.
 */
export function signingKeyFrom(
  key: Uint8Array | string | undefined,
): Uint8Array {
  if (key === undefined || key === "")
    return new Uint8Array(randomBytes(MIN_SIGNING_KEY_BYTES));
  const bytes = typeof key === "string" ? new TextEncoder().encode(key) : key;
  if (bytes.length < MIN_SIGNING_KEY_BYTES) {
    throw new Error(
      `The signing key must be at least ${MIN_SIGNING_KEY_BYTES} bytes long`,
    );
  }
  return bytes;
}

/** Takes the token out of an "Authorization: Bearer <token>" header. */
export function bearerToken(
  header: string | string[] | undefined,
): string | null {
  if (typeof header !== "string") return null;
  const match = /^Bearer\s+(\S+)\s*$/i.exec(header);
  return match ? match[1]! : null;
}

export function unauthorized(
  message: string,
  errorCode = "UNAUTHORIZED",
): HttpError {
  return new HttpError({ status: 401, errorCode, message });
}
