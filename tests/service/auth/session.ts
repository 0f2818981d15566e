import type { RouteContext } from "../core/router";
import type { ServiceDeps } from "../deps";
import type { UserAccount } from "../state/model";
import { bearerToken, unauthorized } from "./tokens";

/**
 * The signed-in account of a call. Every right is checked against the service's own state:
 * the token only names the user; its plan and role claims are not trusted here.
 */
export async function requireAccount(
  deps: ServiceDeps,
  ctx: RouteContext,
): Promise<UserAccount> {
  const token = bearerToken(ctx.headers.authorization);
  if (token === null) throw unauthorized("Authentication required");
  return accountFromToken(deps, token);
}

/** The account a session token names, after checking signature, expiry and generation. */
export async function accountFromToken(
  deps: ServiceDeps,
  token: string,
): Promise<UserAccount> {
  const result = await deps.tokens.verify(token);
  if (!result.ok) {
    throw result.reason === "expired"
      ? unauthorized(
          "Your session has expired. Please log in again.",
          "TOKEN_EXPIRED",
        )
      : unauthorized("Invalid session token", "INVALID_TOKEN");
  }
  if (result.claims.gen !== deps.state.generation) {
    throw unauthorized(
      "Your session has expired. Please log in again.",
      "TOKEN_EXPIRED",
    );
  }
  const user = deps.state.users.get(Number(result.claims.sub));
  if (!user)
    throw unauthorized("This account no longer exists", "USER_NOT_FOUND");
  return user;
}
