// @vitest-environment node
import { describe, expect, it } from "vitest";
import { SEED_EMAILS } from "./state/seeds";
import { dig, text, useStandIn } from "./test-support";

const get = useStandIn();

describe.each(["google", "onedrive"])("%s connection", (provider) => {
  const status = async (token: string) =>
    dig(
      (await get().call("GET", `/api/auth/${provider}/status`, { token })).body,
      "data",
      "connected",
    );

  it("connects when the authorisation address is opened, and disconnects", async () => {
    const { token } = await get().signIn(SEED_EMAILS.individual);
    expect(await status(token)).toBe(false);
    const auth = await get().call("GET", `/api/auth/${provider}/authorize`, {
      token,
    });
    const url = text(auth.body, "data", "authorization_url");
    expect(
      url.startsWith(
        `${get().standIn.origin}/oauth/${provider}/consent?state=`,
      ),
    ).toBe(true);
    const page = await fetch(url);
    expect(page.status).toBe(200);
    expect(await page.text()).toContain("connected");
    expect(await status(token)).toBe(true);
    const off = await get().call("DELETE", `/api/auth/${provider}/disconnect`, {
      token,
    });
    expect(off.status).toBe(200);
    expect(await status(token)).toBe(false);
  });

  it("takes an authorisation address once, for the user who asked for it only", async () => {
    const admin = await get().signIn(SEED_EMAILS.enterpriseAdmin);
    const user = await get().signIn(SEED_EMAILS.individual);
    const url = text(
      (
        await get().call("GET", `/api/auth/${provider}/authorize`, {
          token: admin.token,
        })
      ).body,
      "data",
      "authorization_url",
    );
    expect((await fetch(url)).status).toBe(200);
    expect((await fetch(url)).status).toBe(400);
    expect(await status(admin.token)).toBe(true);
    expect(await status(user.token)).toBe(false);
    const forged = new URL(url);
    forged.searchParams.set("state", "guessed");
    expect((await fetch(forged)).status).toBe(400);
  });

  it("needs a session", async () => {
    expect(
      (await get().call("GET", `/api/auth/${provider}/authorize`)).status,
    ).toBe(401);
    expect(
      (await get().call("DELETE", `/api/auth/${provider}/disconnect`)).status,
    ).toBe(401);
  });
});

describe("organisation storage", () => {
  it.each([
    [
      SEED_EMAILS.enterpriseAdmin,
      {
        provider: null,
        connected: false,
        s3_connected: false,
        requires_own_s3: false,
      },
    ],
    [
      SEED_EMAILS.enterpriseMember,
      {
        provider: null,
        connected: false,
        s3_connected: false,
        requires_own_s3: false,
      },
    ],
  ])("cloud status of %s", async (email, expected) => {
    const { token } = await get().signIn(email);
    const res = await get().call("GET", "/api/enterprise/cloud/status", {
      token,
    });
    expect(res.body).toEqual({ data: expected });
  });

  it("reports a connected organisation drive", async () => {
    await get().control.patchOrganisation("org-1", { storage: "onedrive" });
    const { token } = await get().signIn(SEED_EMAILS.enterpriseMember);
    const res = await get().call("GET", "/api/enterprise/cloud/status", {
      token,
    });
    expect(res.body).toEqual({
      data: {
        provider: "onedrive",
        connected: true,
        s3_connected: false,
        requires_own_s3: false,
      },
    });
  });

  it("refuses the cloud status to an individual", async () => {
    const { token } = await get().signIn(SEED_EMAILS.individual);
    const res = await get().call("GET", "/api/enterprise/cloud/status", {
      token,
    });
    expect(res.status).toBe(403);
    expect(dig(res.body, "data", "error_code")).toBe("NOT_IN_ORGANIZATION");
  });

  it.each([
    [
      SEED_EMAILS.enterpriseMember,
      {
        org_id: "org-1",
        must_use_cloud: true,
        can_save_locally: false,
        mobile_provider: "s3",
        managed_storage: true,
      },
    ],
    [
      SEED_EMAILS.setupAdmin,
      {
        org_id: "org-2",
        must_use_cloud: false,
        can_save_locally: true,
        mobile_provider: null,
        managed_storage: false,
      },
    ],
  ])("recording policy of %s", async (email, expected) => {
    const { token } = await get().signIn(email);
    const res = await get().call("GET", "/api/enterprise/recording/policy", {
      token,
    });
    expect(dig(res.body, "data")).toMatchObject(expected);
  });

  it("answers an individual an empty policy, or the one a test set", async () => {
    const { token } = await get().signIn(SEED_EMAILS.individual);
    expect(
      (await get().call("GET", "/api/enterprise/recording/policy", { token }))
        .body,
    ).toEqual({ data: {} });
    const managed = {
      org_id: null,
      must_use_cloud: true,
      mobile_provider: "s3",
      managed_storage: true,
    };
    await get().control.patchUser(SEED_EMAILS.individual, {
      recording_policy: managed,
    });
    expect(
      (await get().call("GET", "/api/enterprise/recording/policy", { token }))
        .body,
    ).toEqual({ data: managed });
  });

  it("lifts the storage setup once the administrator chooses storage in the console", async () => {
    const { token, user } = await get().signIn(SEED_EMAILS.setupAdmin);
    expect(user.storage_setup_required).toBe(true);
    const consoleUrl = `${text(user, "console_url")}/login?token=${encodeURIComponent(token)}&next=${encodeURIComponent("/dashboard/settings")}`;
    const page = await fetch(consoleUrl);
    expect(page.status).toBe(200);
    expect(await page.text()).toContain("Globex");
    const chosen = await fetch(`${get().standIn.origin}/console/storage`, {
      method: "POST",
      headers: { "Content-Type": "application/x-www-form-urlencoded" },
      body: new URLSearchParams({ token, storage: "managed" }),
    });
    expect(chosen.status).toBe(200);
    const record = await get().call("GET", "/api/table/user_data", { token });
    expect(dig(record.body, "data", "data", "storage_setup_required")).toBe(
      false,
    );
  });

  it("lets only an administrator with a valid token into the console", async () => {
    const member = await get().signIn(SEED_EMAILS.enterpriseMember);
    expect(
      (
        await fetch(
          `${get().standIn.origin}/console/login?token=${member.token}`,
        )
      ).status,
    ).toBe(403);
    expect(
      (await fetch(`${get().standIn.origin}/console/login?token=forged`))
        .status,
    ).toBe(401);
  });
});
