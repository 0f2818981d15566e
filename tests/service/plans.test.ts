// @vitest-environment node
import { describe, expect, it } from "vitest";
import { SEED_EMAILS } from "./state/seeds";
import { claimsOf, dig, text, useStandIn } from "./test-support";

const get = useStandIn({ contactUrl: "https://site.example/contact" });

describe("plans", () => {
  it("lists both user modes without a session, with the contact address", async () => {
    const res = await get().call("GET", "/api/plans");
    expect(res.status).toBe(200);
    expect(dig(res.body, "data", "contact_us_url")).toBe(
      "https://site.example/contact",
    );
  });

  it("choosing Enterprise makes the user the administrator of a new organisation, in a new token", async () => {
    const { token } = await get().signIn(SEED_EMAILS.individual);
    const res = await get().call("POST", "/api/plans/select", {
      token,
      body: { plan: "enterprise", users: 3 },
    });
    expect(res.status).toBe(200);
    const fresh = text(res.body, "data", "token");
    expect(claimsOf(fresh)).toMatchObject({
      planType: "enterprise",
      isAdmin: true,
      organizationId: expect.stringMatching(/^org-/),
    });
    expect(dig(res.body, "data", "user")).toMatchObject({
      effective_plan: "enterprise",
      role: "enterprise_admin",
      max_users: 3,
      storage_setup_required: true,
    });
    // The earlier token still works: the service reads the plan from its own records.
    const record = await get().call("GET", "/api/table/user_data", { token });
    expect(dig(record.body, "data", "data", "effective_plan")).toBe(
      "enterprise",
    );
  });

  it("choosing Individual leaves the organisation", async () => {
    const { token } = await get().signIn(SEED_EMAILS.enterpriseMember);
    const res = await get().call("POST", "/api/plans/select", {
      token,
      body: { plan: "free" },
    });
    expect(res.status).toBe(200);
    expect(claimsOf(text(res.body, "data", "token"))).toMatchObject({
      planType: "free",
      organizationId: null,
      isAdmin: false,
    });
    expect(dig(res.body, "data", "user")).toMatchObject({
      effective_plan: "free",
      organization_id: null,
      max_users: 1,
    });
  });

  it("refuses more than 5 users with CONTACT_US_REQUIRED and changes nothing", async () => {
    const { token } = await get().signIn(SEED_EMAILS.individual);
    const res = await get().call("POST", "/api/plans/select", {
      token,
      body: { plan: "enterprise", users: 6 },
    });
    expect(res.status).toBe(403);
    expect(res.body).toMatchObject({
      data: {
        error_code: "CONTACT_US_REQUIRED",
        contact_us_required: true,
        contact_us_url: "https://site.example/contact",
        max_users: 5,
        details: expect.stringContaining("contact us"),
      },
    });
    const record = await get().call("GET", "/api/table/user_data", { token });
    expect(dig(record.body, "data", "data", "effective_plan")).toBe("free");
  });

  it.each([
    [{ plan: "gold" }, "INVALID_PLAN"],
    [{}, "INVALID_PLAN"],
    [{ plan: "enterprise", users: 0 }, "INVALID_USERS"],
    [{ plan: "enterprise", users: 2.5 }, "INVALID_USERS"],
    [{ plan: "free", users: 2 }, "INVALID_USERS"],
  ])("refuses %j", async (body, code) => {
    const { token } = await get().signIn(SEED_EMAILS.individual);
    const res = await get().call("POST", "/api/plans/select", { token, body });
    expect(res.status).toBe(400);
    expect(dig(res.body, "data", "error_code")).toBe(code);
  });

  it("needs a session to choose", async () => {
    expect(
      (
        await get().call("POST", "/api/plans/select", {
          body: { plan: "free" },
        })
      ).status,
    ).toBe(401);
  });
});
