// @vitest-environment node
import { describe, expect, it } from "vitest";
import { SEED_EMAILS } from "./state/seeds";
import { dig, useStandIn } from "./test-support";

const get = useStandIn();

describe("answer envelope", () => {
  it("wraps plain answers once in {data}", async () => {
    const plans = await get().call("GET", "/api/plans");
    expect(plans.status).toBe(200);
    expect(plans.headers.get("content-type")).toContain("application/json");
    expect(plans.body).toEqual({
      data: {
        plans: [
          { key: "free", name: "Individual", max_users: 1 },
          { key: "enterprise", name: "Enterprise", max_users: 5 },
        ],
        contact_us_url: null,
      },
    });
  });

  it("wraps the user record twice and answers every field the pages read", async () => {
    const { token } = await get().signIn(SEED_EMAILS.individual);
    const res = await get().call("GET", "/api/table/user_data", { token });
    expect(res.status).toBe(200);
    const record = dig(res.body, "data", "data");
    expect(record).toMatchObject({
      id: 1,
      email: SEED_EMAILS.individual,
      name: "Existing User",
      role: "user",
      effective_plan: "free",
      organization_id: null,
      is_admin: false,
      is_enterprise_admin: false,
      max_users: 1,
      max_recording_minutes: 180,
      recording_warning_minutes: 5,
      storage_setup_required: false,
      console_url: `${get().standIn.origin}/console`,
      is_new_user: false,
      profile_pic_url: null,
      tandc: true,
    });
  });

  it("answers a verified code as {data: {token, user}}", async () => {
    const { token, user } = await get().signIn(SEED_EMAILS.enterpriseAdmin);
    expect(token.split(".")).toHaveLength(3);
    expect(user).toMatchObject({
      email: SEED_EMAILS.enterpriseAdmin,
      role: "enterprise_admin",
      effective_plan: "enterprise",
    });
  });

  it.each([
    [
      "unknown endpoint",
      "GET",
      "/api/no/such/thing",
      undefined,
      404,
      "NOT_FOUND",
    ],
    [
      "wrong method",
      "DELETE",
      "/api/plans",
      undefined,
      405,
      "METHOD_NOT_ALLOWED",
    ],
    [
      "body that is not JSON",
      "POST",
      "/api/database/login",
      "{nope",
      400,
      "INVALID_JSON",
    ],
    [
      "body that is not an object",
      "POST",
      "/api/database/login",
      "[1]",
      400,
      "INVALID_REQUEST",
    ],
    ["missing e-mail", "POST", "/api/database/login", {}, 400, "INVALID_EMAIL"],
  ])(
    "refuses %s with {message, data: {error_code}}",
    async (_name, method, path, body, status, code) => {
      const res = await get().call(method, path, { body });
      expect(res.status).toBe(status);
      expect(res.body).toMatchObject({
        success: false,
        message: expect.any(String),
        data: { error_code: code },
      });
    },
  );

  it("refuses a body over 1 MiB with 413", async () => {
    const res = await get().call("POST", "/api/database/login", {
      body: { email: "a@b.c", pad: "x".repeat(1024 * 1024) },
    });
    expect(res.status).toBe(413);
  });

  it("accepts the terms once and keeps the first acceptance time", async () => {
    const { token } = await get().signIn(SEED_EMAILS.termsPending);
    const first = await get().call("POST", "/api/database/accept-tandc", {
      token,
      body: {},
    });
    expect(first.status).toBe(200);
    expect(dig(first.body, "data", "tandc")).toBe(true);
    const stamp = dig(first.body, "data", "tandc_ts");
    expect(typeof stamp).toBe("string");
    const again = await get().call("POST", "/api/database/accept-tandc", {
      token,
      body: {},
    });
    expect(dig(again.body, "data", "tandc_ts")).toBe(stamp);
    const record = await get().call("GET", "/api/table/user_data", { token });
    expect(dig(record.body, "data", "data")).toMatchObject({
      tandc: true,
      tandc_ts: stamp,
    });
  });

  it("updates the name (trimmed) and refuses a blank one", async () => {
    const { token } = await get().signIn(SEED_EMAILS.individual);
    const updated = await get().call(
      "POST",
      "/api/database/update/user-details",
      { token, body: { name: "  New Name " } },
    );
    expect(updated.status).toBe(200);
    const record = await get().call("GET", "/api/table/user_data", { token });
    expect(dig(record.body, "data", "data", "name")).toBe("New Name");
    const blank = await get().call(
      "POST",
      "/api/database/update/user-details",
      { token, body: { name: "  " } },
    );
    expect(blank.status).toBe(400);
    expect(dig(blank.body, "data", "error_code")).toBe("INVALID_NAME");
  });

  it("reads and writes the notification preference", async () => {
    const { token } = await get().signIn(SEED_EMAILS.individual);
    const put = await get().call("PUT", "/api/auth/notification-preferences", {
      token,
      body: { email_notifications: false },
    });
    expect(put.body).toEqual({ data: { email_notifications: false } });
    const read = await get().call("GET", "/api/auth/notification-preferences", {
      token,
    });
    expect(read.body).toEqual({ data: { email_notifications: false } });
    const bad = await get().call("PUT", "/api/auth/notification-preferences", {
      token,
      body: { email_notifications: "no" },
    });
    expect(bad.status).toBe(400);
  });

  it("deletes the account, after which its token is refused", async () => {
    const { token } = await get().signIn(SEED_EMAILS.individual);
    expect(
      (await get().call("DELETE", "/api/auth/account", { token })).status,
    ).toBe(200);
    const after = await get().call("GET", "/api/table/user_data", { token });
    expect(after.status).toBe(401);
    expect(dig(after.body, "data", "error_code")).toBe("USER_NOT_FOUND");
  });
});
