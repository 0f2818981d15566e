import { presetError } from "../core/faults";
import { HttpError, badRequest, ok, type JsonObject } from "../core/http";
import type { Router } from "../core/router";
import { emailField, nameField, objectBody } from "../core/validate";
import { presetContext, recordOf, tokenFor, type ServiceDeps } from "../deps";
import type { OtpPurpose, UserAccount } from "../state/model";

/** Sign-in with e-mailed codes: login, registration, resend and verification. */
export function registerAuthRoutes(api: Router, deps: ServiceDeps): void {
  const notRegistered = (): HttpError =>
    new HttpError(presetError("ACCOUNT_NOT_CREATED", presetContext(deps)));
  const alreadyRegistered = (): HttpError =>
    new HttpError({
      status: 409,
      errorCode: "ACCOUNT_EXISTS",
      message: "An account with this email already exists",
      details: "An account with this email already exists. Please log in.",
    });

  const mail = (email: string, purpose: OtpPurpose): void => {
    const entry = deps.state.sendCode(email, purpose);
    // The stand-in's mailbox: the run command's user reads the code here.
    deps.log(
      `mail to ${entry.to} (${purpose}): your TavroNotes code is ${entry.code}`,
    );
  };

  api.post("/database/login", async (ctx) => {
    const email = emailField(objectBody(await ctx.body()));
    if (!deps.state.findByEmail(email)) throw notRegistered();
    mail(email, "login");
    return ok({ email, otp_sent: true });
  });

  api.post("/database/register", async (ctx) => {
    const body = objectBody(await ctx.body());
    const name = nameField(body);
    const email = emailField(body);
    if (deps.state.findByEmail(email)) throw alreadyRegistered();
    deps.state.registrations.set(email, { email, name });
    mail(email, "signup");
    return ok({ email, otp_sent: true });
  });

  api.post("/auth/resend-otp", async (ctx) => {
    const body = objectBody(await ctx.body());
    const email = emailField(body);
    const purpose = purposeField(body);
    if (purpose === "login" && !deps.state.findByEmail(email))
      throw notRegistered();
    if (purpose === "signup") {
      if (deps.state.findByEmail(email)) throw alreadyRegistered();
      if (!deps.state.registrations.has(email)) {
        throw badRequest(
          "REGISTRATION_NOT_FOUND",
          "Please register again to get a new code",
        );
      }
    }
    mail(email, purpose);
    return ok({ email, otp_sent: true });
  });

  api.post("/auth/verify-otp", async (ctx) => {
    const body = objectBody(await ctx.body());
    const email = emailField(body);
    const purpose = purposeField(body);
    const code = body.otp_code;
    if (typeof code !== "string" || !/^\d{4}$/.test(code)) {
      throw badRequest("INVALID_OTP", "The verification code must be 4 digits");
    }
    const check = deps.state.otp.check(email, purpose, code);
    if (check === "wrong")
      throw badRequest("INVALID_OTP", "Invalid verification code");
    if (check === "expired" || check === "missing") {
      throw badRequest(
        "OTP_EXPIRED",
        "The verification code has expired. Please request a new one.",
      );
    }
    if (check === "locked") {
      throw new HttpError({
        status: 429,
        errorCode: "OTP_ATTEMPTS_EXCEEDED",
        message: "Too many wrong codes. Please request a new one.",
      });
    }
    const user =
      purpose === "login" ? loginAccount(email) : signupAccount(email);
    const record = recordOf(deps, user);
    user.firstSignInPending = false;
    const token = await tokenFor(deps, user);
    return ok({ token, user: record });
  });

  function loginAccount(email: string): UserAccount {
    const user = deps.state.findByEmail(email);
    if (!user) throw notRegistered();
    return user;
  }

  function signupAccount(email: string): UserAccount {
    if (deps.state.findByEmail(email)) throw alreadyRegistered();
    const registration = deps.state.registrations.get(email);
    if (!registration)
      throw badRequest(
        "REGISTRATION_NOT_FOUND",
        "Please register again to get a new code",
      );
    deps.state.registrations.delete(email);
    return deps.state.createUser({ email, name: registration.name });
  }
}

function purposeField(body: JsonObject): OtpPurpose {
  const purpose = body.purpose;
  if (purpose !== "login" && purpose !== "signup") {
    throw badRequest("INVALID_PURPOSE", 'purpose must be "login" or "signup"');
  }
  return purpose;
}
