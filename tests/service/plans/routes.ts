import { requireAccount } from "../auth/session";
import { presetError } from "../core/faults";
import { HttpError, badRequest, ok } from "../core/http";
import type { Router } from "../core/router";
import { objectBody } from "../core/validate";
import { presetContext, recordOf, tokenFor, type ServiceDeps } from "../deps";
import {
  DEFAULT_ENTERPRISE_MAX_USERS,
  INDIVIDUAL_MAX_USERS,
  type PlanKey,
  type UserAccount,
} from "../state/model";

const PLAN_NAMES: Record<PlanKey, string> = {
  free: "Individual",
  enterprise: "Enterprise",
};

/** The two user modes and the choice between them. */
export function registerPlanRoutes(api: Router, deps: ServiceDeps): void {
  // Read by the register screen before anyone is signed in, so no token is needed.
  api.get("/plans", () =>
    ok({
      plans: [
        { key: "free", name: PLAN_NAMES.free, max_users: INDIVIDUAL_MAX_USERS },
        {
          key: "enterprise",
          name: PLAN_NAMES.enterprise,
          max_users: DEFAULT_ENTERPRISE_MAX_USERS,
        },
      ],
      contact_us_url: deps.contactUrl,
    }),
  );

  api.post("/plans/select", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const body = objectBody(await ctx.body());
    const plan = body.plan;
    if (plan !== "free" && plan !== "enterprise") {
      throw badRequest("INVALID_PLAN", 'plan must be "free" or "enterprise"');
    }
    const users = userCount(body.users);
    if (plan === "free") {
      if (users !== null && users !== INDIVIDUAL_MAX_USERS) {
        throw badRequest(
          "INVALID_USERS",
          "The Individual user mode is for 1 user",
          "Individual is for 1 user.",
        );
      }
      becomeIndividual(user);
    } else {
      if (users !== null && users > DEFAULT_ENTERPRISE_MAX_USERS) {
        throw new HttpError({
          ...presetError("CONTACT_US_REQUIRED", presetContext(deps)),
          details: `For more than ${DEFAULT_ENTERPRISE_MAX_USERS} users, please contact us to set up the Enterprise user mode.`,
        });
      }
      becomeEnterprise(user, users ?? DEFAULT_ENTERPRISE_MAX_USERS);
    }
    // The plan and role claims changed, so the answer carries a token that says so.
    const token = await tokenFor(deps, user);
    return ok({ plan, user: recordOf(deps, user), token });
  });

  function becomeIndividual(user: UserAccount): void {
    user.plan = "free";
    user.organisationId = null;
    user.isOrgAdmin = false;
  }

  function becomeEnterprise(user: UserAccount, maxUsers: number): void {
    if (user.plan === "enterprise" && deps.state.organisationOf(user)) return;
    // A new organisation starts without storage; its administrator chooses it in the console.
    const org = deps.state.createOrganisation({
      name: `${user.name}'s organization`,
      maxUsers,
    });
    user.plan = "enterprise";
    user.organisationId = org.id;
    user.isOrgAdmin = true;
  }
}

function userCount(value: unknown): number | null {
  if (value === undefined || value === null) return null;
  if (typeof value !== "number" || !Number.isInteger(value) || value < 1) {
    throw badRequest(
      "INVALID_USERS",
      "users must be a whole number of at least 1",
    );
  }
  return value;
}
