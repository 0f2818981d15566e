import {
  HttpError,
  badRequest,
  isJsonObject,
  ok,
  type JsonObject,
} from "../core/http";
import type { RequestLog } from "../core/request-log";
import type { Router } from "../core/router";
import { emailField, nameField, objectBody } from "../core/validate";
import { recordOf, tokenFor, type ServiceDeps } from "../deps";
import type { OrganisationStorage, UserAccount } from "../state/model";
import { normaliseEmail } from "../state/store";

export interface ControlHooks {
  requests: RequestLog;
  /** Drops every held connection (answered by nothing) so clients see the connection fail. */
  releaseHeld(): number;
  /** Resets state kept outside the service's records (the live socket's). */
  resetOthers?(): void;
}

/** Largest token lifetime a test may ask for; negative values mint an expired token. */
const MAX_TEST_TOKEN_TTL_SECONDS = 365 * 24 * 60 * 60;
const STORAGES: OrganisationStorage[] = [
  "none",
  "managed",
  "google_drive",
  "onedrive",
  "own_s3",
];

/**
 * Test control under /__test: read e-mailed codes, flip fault switches, shape accounts and
 * reset. Never part of the service the program talks to.
 */
export function registerControlRoutes(
  control: Router,
  deps: ServiceDeps,
  hooks: ControlHooks,
): void {
  control.get("/health", () =>
    ok({
      status: "ok",
      origin: deps.origin(),
      apiBaseUrl: `${deps.origin()}/api`,
    }),
  );

  control.post("/reset", () => {
    deps.state.reset();
    deps.faults.reset();
    hooks.requests.clear();
    hooks.resetOthers?.();
    const released = hooks.releaseHeld();
    return ok({ reset: true, releasedConnections: released });
  });

  control.get("/codes", (ctx) => {
    const email = ctx.query.get("email");
    if (!email) throw badRequest("INVALID_REQUEST", "email is required");
    const wanted = normaliseEmail(email);
    const purpose = ctx.query.get("purpose");
    const mail = [...deps.state.mailbox]
      .reverse()
      .find(
        (m) => m.to === wanted && (purpose === null || m.purpose === purpose),
      );
    if (!mail)
      throw new HttpError({
        status: 404,
        errorCode: "NO_CODE",
        message: `No code was sent to ${wanted}`,
      });
    return ok({ ...mail });
  });

  control.get("/mailbox", () => ok(deps.state.mailbox.map((m) => ({ ...m }))));

  control.get("/faults", () => ok(faultSnapshot(deps)));
  control.post("/faults", async (ctx) => {
    deps.faults.setGlobal(await ctx.body());
    return ok(faultSnapshot(deps));
  });
  control.delete("/faults", () => {
    deps.faults.reset();
    return ok(faultSnapshot(deps));
  });
  control.post("/faults/rules", async (ctx) =>
    ok(ruleJson(deps.faults.addRule(await ctx.body()))),
  );
  control.delete("/faults/rules/:id", (ctx) => {
    if (!deps.faults.removeRule(Number(ctx.params.id))) {
      throw new HttpError({
        status: 404,
        errorCode: "NOT_FOUND",
        message: "No such rule",
      });
    }
    return ok({ removed: true });
  });

  control.get("/requests", () => ok(hooks.requests.list()));
  control.delete("/requests", () => {
    hooks.requests.clear();
    return ok({ cleared: true });
  });

  control.post("/tokens", async (ctx) => {
    const body = objectBody(await ctx.body());
    const user = accountByEmail(emailField(body));
    const ttl = body.ttlSeconds;
    if (
      ttl !== undefined &&
      (typeof ttl !== "number" ||
        !Number.isInteger(ttl) ||
        Math.abs(ttl) > MAX_TEST_TOKEN_TTL_SECONDS)
    ) {
      throw badRequest(
        "INVALID_REQUEST",
        "ttlSeconds must be a whole number of seconds",
      );
    }
    const token = await tokenFor(deps, user, ttl);
    return ok({ token, user: recordOf(deps, user) });
  });

  control.post("/users", async (ctx) => {
    const body = objectBody(await ctx.body());
    const email = emailField(body);
    if (deps.state.findByEmail(email)) {
      throw new HttpError({
        status: 409,
        errorCode: "ACCOUNT_EXISTS",
        message: "An account with this email already exists",
      });
    }
    const user = deps.state.createUser({
      email,
      name: nameField(body),
      firstSignInPending: body.is_new_user === true,
    });
    applyUserChanges(user, body);
    return ok(recordOf(deps, user));
  });

  control.get("/users/:email", (ctx) =>
    ok(userState(accountByEmail(ctx.params.email!))),
  );

  control.patch("/users/:email", async (ctx) => {
    const user = accountByEmail(ctx.params.email!);
    applyUserChanges(user, objectBody(await ctx.body()));
    return ok(userState(user));
  });

  control.patch("/organisations/:id", async (ctx) => {
    const org = deps.state.organisations.get(ctx.params.id!);
    if (!org)
      throw new HttpError({
        status: 404,
        errorCode: "NOT_FOUND",
        message: "No such organisation",
      });
    const body = objectBody(await ctx.body());
    for (const [key, value] of Object.entries(body)) {
      if (key === "storage" && STORAGES.includes(value as OrganisationStorage))
        org.storage = value as OrganisationStorage;
      else if (key === "requires_own_s3" && typeof value === "boolean")
        org.requiresOwnS3 = value;
      else if (key === "must_use_cloud" && typeof value === "boolean")
        org.mustUseCloud = value;
      else if (
        key === "max_users" &&
        Number.isInteger(value) &&
        (value as number) >= 1
      )
        org.maxUsers = value as number;
      else if (
        key === "storage_label" &&
        (value === null || typeof value === "string")
      )
        org.storageLabel = value;
      else if (
        key === "name" &&
        typeof value === "string" &&
        value.trim() !== ""
      )
        org.name = value.trim();
      else
        throw badRequest(
          "INVALID_REQUEST",
          `Cannot set ${key} to ${JSON.stringify(value)}`,
        );
    }
    return ok({ ...org });
  });

  function accountByEmail(email: string): UserAccount {
    const user = deps.state.findByEmail(email);
    if (!user)
      throw new HttpError({
        status: 404,
        errorCode: "NOT_FOUND",
        message: `No account for ${normaliseEmail(email)}`,
      });
    return user;
  }

  function userState(user: UserAccount): JsonObject {
    return {
      record: recordOf(deps, user),
      drives: { ...user.drives },
      recording_policy: user.policyOverride,
    };
  }

  function applyUserChanges(user: UserAccount, body: JsonObject): void {
    for (const [key, value] of Object.entries(body)) {
      switch (key) {
        case "email":
          break;
        case "name":
          user.name = nameField(body);
          break;
        case "tandc":
          user.termsAcceptedAt = requireBool(key, value)
            ? new Date(deps.state.now()).toISOString()
            : null;
          break;
        case "is_new_user":
          user.firstSignInPending = requireBool(key, value);
          break;
        case "plan":
          if (value !== "free" && value !== "enterprise")
            throw badRequest(
              "INVALID_REQUEST",
              "plan must be free or enterprise",
            );
          user.plan = value;
          break;
        case "organization_id":
          if (
            value !== null &&
            (typeof value !== "string" || !deps.state.organisations.has(value))
          ) {
            throw badRequest(
              "INVALID_REQUEST",
              "organization_id must name an organisation or be null",
            );
          }
          user.organisationId = value;
          break;
        case "is_admin":
          user.isOrgAdmin = requireBool(key, value);
          break;
        case "max_recording_minutes":
          if (value !== null && typeof value !== "number")
            throw badRequest(
              "INVALID_REQUEST",
              `${key} must be a number or null`,
            );
          user.maxRecordingMinutes = value;
          break;
        case "recording_warning_minutes":
          if (typeof value !== "number")
            throw badRequest("INVALID_REQUEST", `${key} must be a number`);
          user.recordingWarningMinutes = value;
          break;
        case "drives":
          if (!isJsonObject(value))
            throw badRequest("INVALID_REQUEST", "drives must be an object");
          for (const [provider, connected] of Object.entries(value)) {
            if (provider !== "google" && provider !== "onedrive")
              throw badRequest("INVALID_REQUEST", `Unknown drive ${provider}`);
            user.drives[provider] = requireBool(provider, connected);
          }
          break;
        case "recording_policy":
          if (value !== null && !isJsonObject(value))
            throw badRequest(
              "INVALID_REQUEST",
              "recording_policy must be an object or null",
            );
          user.policyOverride = value;
          break;
        case "record":
          if (!isJsonObject(value))
            throw badRequest("INVALID_REQUEST", "record must be an object");
          user.recordOverrides = { ...value };
          break;
        default:
          throw badRequest("INVALID_REQUEST", `Unknown user field: ${key}`);
      }
    }
  }
}

function requireBool(key: string, value: unknown): boolean {
  if (typeof value !== "boolean")
    throw badRequest("INVALID_REQUEST", `${key} must be true or false`);
  return value;
}

function faultSnapshot(deps: ServiceDeps): JsonObject {
  const { global, rules } = deps.faults.snapshot();
  return { global: { ...global }, rules: rules.map(ruleJson) };
}

function ruleJson(
  rule: ReturnType<ServiceDeps["faults"]["addRule"]>,
): JsonObject {
  return { ...rule, body: rule.body ?? null };
}
