import { requireAccount } from "../auth/session";
import { HttpError, ok } from "../core/http";
import type { Router } from "../core/router";
import type { ServiceDeps } from "../deps";
import type { Organisation, UserAccount } from "../state/model";
import { cloudStatus, recordingPolicy } from "../state/records";

/** The organisation's cloud storage and recording policy. */
export function registerOrganisationRoutes(
  api: Router,
  deps: ServiceDeps,
): void {
  api.get("/enterprise/cloud/status", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    return ok(cloudStatus(requireOrganisation(user)));
  });

  // An individual gets an empty policy (no rule), unless a test has set one for the user.
  api.get("/enterprise/recording/policy", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    if (user.policyOverride) return ok(user.policyOverride);
    const org = organisationOf(user);
    return ok(org ? recordingPolicy(org) : {});
  });

  function organisationOf(user: UserAccount): Organisation | undefined {
    return user.plan === "enterprise"
      ? deps.state.organisationOf(user)
      : undefined;
  }

  function requireOrganisation(user: UserAccount): Organisation {
    const org = organisationOf(user);
    if (!org) {
      throw new HttpError({
        status: 403,
        errorCode: "NOT_IN_ORGANIZATION",
        message: "You are not a member of an organization",
      });
    }
    return org;
  }
}
