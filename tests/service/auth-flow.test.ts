// @vitest-environment node
import { describe, expect, it } from "vitest";
import { OTP_MAX_ATTEMPTS, OTP_TTL_MS } from "./auth/otp";
import { SEED_EMAILS } from "./state/seeds";
import { dig, useStandIn } from "./test-support";

let clock = Date.parse("2025-03-01T10:00:00Z");
const get = useStandIn({ now: () => clock });

const verify = (email: string, code: string, purpose: "login" | "signup") =>
  get().call("POST", "/api/auth/verify-otp", {
    body: { email, otp_code: code, purpose },
  });

/** A 4-digit code that differs from the given one. */
const otherCode = (code: string): string =>
  String((Number(code) + 1) % 10000).padStart(4, "0");

describe("login with an e-mailed code", () => {
  it("mails a 4-digit code to an existing account and signs in with it", async () => {
    const sent = await get().call("POST", "/api/database/login", {
      body: { email: SEED_EMAILS.individual },
    });
    expect(sent.status).toBe(200);
    const mail = await get().control.latestCode(SEED_EMAILS.individual);
    expect(mail).toMatchObject({
      to: SEED_EMAILS.individual,
      purpose: "login",
    });
    expect(mail.code).toMatch(/^\d{4}$/);
    const res = await verify(SEED_EMAILS.individual, mail.code, "login");
    expect(res.status).toBe(200);
    expect(dig(res.body, "data", "user", "is_new_user")).toBe(false);
  });

  it("takes the address trimmed and in any case", async () => {
    await get().call("POST", "/api/database/login", {
      body: { email: "  Existing@TavroNotes.test " },
    });
    const { code } = await get().control.latestCode(SEED_EMAILS.individual);
    expect(
      (await verify(" EXISTING@tavronotes.test", code, "login")).status,
    ).toBe(200);
  });

  it("answers ACCOUNT_NOT_CREATED (400, no details) for an unknown address", async () => {
    const res = await get().call("POST", "/api/database/login", {
      body: { email: "nobody@tavronotes.test" },
    });
    expect(res.status).toBe(400);
    expect(res.body).toMatchObject({
      data: { error_code: "ACCOUNT_NOT_CREATED" },
    });
    expect(dig(res.body, "data", "details")).toBeUndefined();
    expect(await get().control.mailbox()).toEqual([]);
  });

  it.each([
    ["a wrong code", "wrong", 400, "INVALID_OTP"],
    ["a code that is not 4 digits", "12a4", 400, "INVALID_OTP"],
  ])("refuses %s", async (_name, kind, status, errorCode) => {
    await get().call("POST", "/api/database/login", {
      body: { email: SEED_EMAILS.individual },
    });
    const { code } = await get().control.latestCode(SEED_EMAILS.individual);
    const res = await verify(
      SEED_EMAILS.individual,
      kind === "wrong" ? otherCode(code) : kind,
      "login",
    );
    expect(res.status).toBe(status);
    expect(dig(res.body, "data", "error_code")).toBe(errorCode);
  });

  it("uses a code up: the second use is refused", async () => {
    await get().call("POST", "/api/database/login", {
      body: { email: SEED_EMAILS.individual },
    });
    const { code } = await get().control.latestCode(SEED_EMAILS.individual);
    expect((await verify(SEED_EMAILS.individual, code, "login")).status).toBe(
      200,
    );
    const again = await verify(SEED_EMAILS.individual, code, "login");
    expect(dig(again.body, "data", "error_code")).toBe("OTP_EXPIRED");
  });

  it("lets a code expire after 10 minutes", async () => {
    await get().call("POST", "/api/database/login", {
      body: { email: SEED_EMAILS.individual },
    });
    const { code } = await get().control.latestCode(SEED_EMAILS.individual);
    clock += OTP_TTL_MS + 1;
    const res = await verify(SEED_EMAILS.individual, code, "login");
    expect(res.status).toBe(400);
    expect(dig(res.body, "data", "error_code")).toBe("OTP_EXPIRED");
  });

  it(`voids a code after ${OTP_MAX_ATTEMPTS} wrong tries, even for the right code after`, async () => {
    await get().call("POST", "/api/database/login", {
      body: { email: SEED_EMAILS.individual },
    });
    const { code } = await get().control.latestCode(SEED_EMAILS.individual);
    const statuses: number[] = [];
    for (let i = 0; i < OTP_MAX_ATTEMPTS; i++)
      statuses.push(
        (await verify(SEED_EMAILS.individual, otherCode(code), "login")).status,
      );
    expect(statuses).toEqual([400, 400, 400, 400, 429]);
    const right = await verify(SEED_EMAILS.individual, code, "login");
    expect(right.status).toBe(429);
    expect(dig(right.body, "data", "error_code")).toBe("OTP_ATTEMPTS_EXCEEDED");
  });

  it("resend mails a new code that replaces the old one", async () => {
    await get().call("POST", "/api/database/login", {
      body: { email: SEED_EMAILS.individual },
    });
    const first = await get().control.latestCode(SEED_EMAILS.individual);
    const resent = await get().call("POST", "/api/auth/resend-otp", {
      body: { email: SEED_EMAILS.individual, purpose: "login" },
    });
    expect(resent.status).toBe(200);
    const mails = await get().control.mailbox();
    expect(mails).toHaveLength(2);
    const second = mails[1]!;
    if (second.code !== first.code) {
      expect(
        dig(
          (await verify(SEED_EMAILS.individual, first.code, "login")).body,
          "data",
          "error_code",
        ),
      ).toBe("INVALID_OTP");
    }
    expect(
      (await verify(SEED_EMAILS.individual, second.code, "login")).status,
    ).toBe(200);
  });

  it("refuses a bad purpose", async () => {
    const res = await get().call("POST", "/api/auth/resend-otp", {
      body: { email: SEED_EMAILS.individual, purpose: "reset" },
    });
    expect(res.status).toBe(400);
    expect(dig(res.body, "data", "error_code")).toBe("INVALID_PURPOSE");
  });
});

describe("registration", () => {
  const email = "new.person@tavronotes.test";

  it("creates the account only when the code is verified, new on its first sign-in only", async () => {
    const reg = await get().call("POST", "/api/database/register", {
      body: { name: "New Person", email },
    });
    expect(reg.status).toBe(200);
    // Not an account yet: login is refused until the code is verified.
    expect(
      (await get().call("POST", "/api/database/login", { body: { email } }))
        .status,
    ).toBe(400);
    const { code, purpose } = await get().control.latestCode(email);
    expect(purpose).toBe("signup");
    const res = await verify(email, code, "signup");
    expect(res.status).toBe(200);
    expect(dig(res.body, "data", "user")).toMatchObject({
      email,
      name: "New Person",
      is_new_user: true,
      tandc: false,
      effective_plan: "free",
    });
    const again = await get().signIn(email);
    expect(again.user.is_new_user).toBe(false);
  });

  it("refuses an address that already has an account, with a short details text", async () => {
    const res = await get().call("POST", "/api/database/register", {
      body: { name: "X", email: SEED_EMAILS.individual },
    });
    expect(res.status).toBe(409);
    expect(res.body).toMatchObject({
      data: { error_code: "ACCOUNT_EXISTS", details: expect.any(String) },
    });
    expect((dig(res.body, "data", "details") as string).length).toBeLessThan(
      100,
    );
  });

  it("resends a signup code only for a pending registration", async () => {
    const none = await get().call("POST", "/api/auth/resend-otp", {
      body: { email, purpose: "signup" },
    });
    expect(dig(none.body, "data", "error_code")).toBe("REGISTRATION_NOT_FOUND");
    await get().call("POST", "/api/database/register", {
      body: { name: "New Person", email },
    });
    const res = await get().call("POST", "/api/auth/resend-otp", {
      body: { email, purpose: "signup" },
    });
    expect(res.status).toBe(200);
    expect(await get().control.mailbox()).toHaveLength(2);
  });

  it.each([
    [{ email }, "INVALID_NAME"],
    [{ name: "  ", email }, "INVALID_NAME"],
    [{ name: "A", email: "no-at-sign" }, "INVALID_EMAIL"],
    [{ name: "A", email: "a@nodot" }, "INVALID_EMAIL"],
  ])("refuses %j", async (body, errorCode) => {
    const res = await get().call("POST", "/api/database/register", { body });
    expect(res.status).toBe(400);
    expect(dig(res.body, "data", "error_code")).toBe(errorCode);
  });
});
