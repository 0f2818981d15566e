// @vitest-environment node
import { SignJWT, jwtVerify } from "jose";
import { describe, expect, it } from "vitest";
import { startStandIn } from "./app";
import { TOKEN_AUDIENCE, TOKEN_ISSUER, signingKeyFrom } from "./auth/tokens";
import { SEED_EMAILS } from "./state/seeds";
import { claimsOf, dig, useStandIn } from "./test-support";

const get = useStandIn();

describe("session token claims", () => {
  it.each([
    [
      SEED_EMAILS.individual,
      {
        sub: "1",
        userId: 1,
        planType: "free",
        organizationId: null,
        isAdmin: false,
      },
    ],
    [
      SEED_EMAILS.enterpriseAdmin,
      {
        sub: "3",
        userId: 3,
        planType: "enterprise",
        organizationId: "org-1",
        isAdmin: true,
      },
    ],
    [
      SEED_EMAILS.enterpriseMember,
      {
        sub: "4",
        userId: 4,
        planType: "enterprise",
        organizationId: "org-1",
        isAdmin: false,
      },
    ],
  ])("%s gets its plan, organisation and role", async (email, expected) => {
    const { token } = await get().signIn(email);
    const claims = claimsOf(token);
    expect(claims).toMatchObject({
      ...expected,
      email,
      iss: TOKEN_ISSUER,
      aud: TOKEN_AUDIENCE,
    });
    expect(claims.exp).toBe((claims.iat as number) + 30 * 24 * 60 * 60);
    const header = JSON.parse(
      Buffer.from(token.split(".")[0]!, "base64url").toString("utf8"),
    );
    expect(header).toEqual({ alg: "HS256", typ: "JWT" });
  });
});

describe("token checks on service calls", () => {
  const forge = (
    token: string,
    change: (claims: Record<string, unknown>) => void,
  ): string => {
    const [header, , signature] = token.split(".");
    const claims = claimsOf(token);
    change(claims);
    return [
      header,
      Buffer.from(JSON.stringify(claims)).toString("base64url"),
      signature,
    ].join(".");
  };

  it.each<[string, (good: string) => Promise<string> | string, string]>([
    ["no token", () => "", "UNAUTHORIZED"],
    ["a token that is not a JWT", () => "not-a-token", "INVALID_TOKEN"],
    [
      "claims changed after signing",
      (good) => forge(good, (c) => (c.sub = "3")),
      "INVALID_TOKEN",
    ],
    [
      "an unsigned token (alg none)",
      (good) => {
        const none = Buffer.from(
          JSON.stringify({ alg: "none", typ: "JWT" }),
        ).toString("base64url");
        return `${none}.${good.split(".")[1]}.`;
      },
      "INVALID_TOKEN",
    ],
    [
      "a token signed with another key",
      async () =>
        new SignJWT({ gen: 1 })
          .setProtectedHeader({ alg: "HS256" })
          .setSubject("1")
          .setIssuer(TOKEN_ISSUER)
          .setAudience(TOKEN_AUDIENCE)
          .setIssuedAt()
          .setExpirationTime("1h")
          .sign(signingKeyFrom(undefined)),
      "INVALID_TOKEN",
    ],
    [
      "an expired token",
      async () =>
        (await get().control.mintToken(SEED_EMAILS.individual, -60)).token,
      "TOKEN_EXPIRED",
    ],
  ])("refuses %s with 401", async (_name, make, code) => {
    const { token: good } = await get().signIn(SEED_EMAILS.individual);
    const token = await make(good);
    const res = await get().call("GET", "/api/table/user_data", {
      token: token || undefined,
    });
    expect(res.status).toBe(401);
    expect(dig(res.body, "data", "error_code")).toBe(code);
  });

  it("refuses tokens issued before a reset", async () => {
    const { token } = await get().signIn(SEED_EMAILS.individual);
    expect(
      (await get().call("GET", "/api/table/user_data", { token })).status,
    ).toBe(200);
    await get().control.reset();
    const res = await get().call("GET", "/api/table/user_data", { token });
    expect(res.status).toBe(401);
    expect(dig(res.body, "data", "error_code")).toBe("TOKEN_EXPIRED");
  });

  it("decides rights from its own records, not from the token's claims", async () => {
    // A member's token still says "member" after the member became an individual.
    const { token } = await get().signIn(SEED_EMAILS.enterpriseMember);
    await get().control.patchUser(SEED_EMAILS.enterpriseMember, {
      plan: "free",
      organization_id: null,
    });
    const res = await get().call("GET", "/api/enterprise/cloud/status", {
      token,
    });
    expect(res.status).toBe(403);
  });
});

describe("signing key setting", () => {
  it("signs with a configured key, so holders of the key can verify", async () => {
    const key = "k".repeat(40);
    const standIn = await startStandIn({ signingKey: key });
    try {
      const res = await fetch(`${standIn.origin}/__test/tokens`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ email: SEED_EMAILS.individual }),
      });
      const token = dig(await res.json(), "data", "token") as string;
      const { payload } = await jwtVerify(
        token,
        new TextEncoder().encode(key),
        { algorithms: ["HS256"] },
      );
      expect(payload.sub).toBe("1");
    } finally {
      await standIn.close();
    }
  });

  it("refuses a configured key shorter than 32 bytes", async () => {
    await expect(startStandIn({ signingKey: "short" })).rejects.toThrow(
      /at least 32 bytes/,
    );
  });

  it("draws a different random key for each start", async () => {
    const [a, b] = [signingKeyFrom(undefined), signingKeyFrom(undefined)];
    expect(a).toHaveLength(32);
    expect(Buffer.from(a).equals(Buffer.from(b))).toBe(false);
  });
});
