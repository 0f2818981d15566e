import { describe, expect, it } from "vitest";
import {
  effectivePlan,
  isEnterpriseAdmin,
  isEnterprisePlan,
  userModeBadgeLabel,
} from "./roles";
import { TokenClaims, decodeTokenClaims } from "./tokenClaims";

function b64url(text: string): string {
  return Buffer.from(text, "utf8")
    .toString("base64")
    .replace(/\+/g, "-")
    .replace(/\//g, "_")
    .replace(/=+$/, "");
}
function tokenWith(payload: string): string {
  return `${b64url('{"alg":"HS256"}')}.${b64url(payload)}.sig`;
}

const adminToken = tokenWith(
  JSON.stringify({
    planType: "enterprise",
    organizationId: "org-1",
    isAdmin: true,
    name: "Zoë ✓",
  }),
);

describe("decodeTokenClaims", () => {
  it.each([
    [
      "a valid token",
      adminToken,
      {
        planType: "enterprise",
        organizationId: "org-1",
        isAdmin: true,
        name: "Zoë ✓",
      },
    ],
    ["no second part", "onlyonepart", null],
    ["empty second part", "a..c", null],
    ["not base64 JSON", "a.!!!notbase64!!!.c", null],
    ["base64 of plain text", `a.${b64url("hello")}.c`, null],
    ["a JSON value that is no object", `a.${b64url("42")}.c`, null],
    ["an empty token", "", null],
  ])("%s", (_label, token, expected) => {
    expect(decodeTokenClaims(token)).toEqual(expected);
  });
});

describe("TokenClaims", () => {
  it.each([
    [
      "admin claims",
      adminToken,
      {
        effective_plan: "enterprise",
        organization_id: "org-1",
        is_admin: true,
      },
    ],
    [
      "missing claims",
      tokenWith("{}"),
      { effective_plan: null, organization_id: null, is_admin: false },
    ],
    [
      "isAdmin as text is not a boolean true",
      tokenWith('{"isAdmin":"true"}'),
      { effective_plan: null, organization_id: null, is_admin: false },
    ],
    ["undecodable", "x.y", {}],
    ["no token", null, {}],
  ])("%s", (_label, token, expected) => {
    expect(TokenClaims(token)).toEqual(expected);
  });
});

describe("role tests", () => {
  it.each([
    [
      "capitalised enterprise admin",
      { effective_plan: "ENTERPRISE", role: "Enterprise_Admin" },
      undefined,
      true,
    ],
    [
      "comp admin role",
      { effective_plan: "enterprise", role: "enterprise_admin_comp" },
      undefined,
      true,
    ],
    [
      "is_admin flag on an enterprise user",
      { effective_plan: "enterprise", is_admin: true },
      undefined,
      true,
    ],
    [
      "is_enterprise_admin flag",
      { effective_plan: "Enterprise", is_enterprise_admin: true },
      undefined,
      true,
    ],
    [
      "free plan with is_admin",
      { effective_plan: "free", is_admin: true },
      undefined,
      false,
    ],
    [
      "enterprise member",
      { effective_plan: "enterprise", role: "member" },
      undefined,
      false,
    ],
    [
      "enterprise member with admin claim",
      { effective_plan: "enterprise", role: "member" },
      adminToken,
      true,
    ],
    [
      "enterprise member with unreadable token",
      { effective_plan: "enterprise" },
      "garbage",
      false,
    ],
    [
      "free user with admin claim",
      { effective_plan: "free" },
      adminToken,
      false,
    ],
  ])("isEnterpriseAdmin: %s", (_label, user, token, expected) => {
    expect(isEnterpriseAdmin(user, token)).toBe(expected);
  });

  it.each([
    [{ effective_plan: "Enterprise" }, "enterprise", "ENTERPRISE"],
    [{ effective_plan: "pro" }, "free", "INDIVIDUAL"],
    [{}, "free", "INDIVIDUAL"],
    [null, "free", "INDIVIDUAL"],
  ])("plan of %j", (user, plan, badge) => {
    expect(effectivePlan(user)).toBe(plan);
    expect(isEnterprisePlan(user)).toBe(plan === "enterprise");
    expect(userModeBadgeLabel(user)).toBe(badge);
  });
});
