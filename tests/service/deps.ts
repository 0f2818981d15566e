import type { TokenIssuer } from "./auth/tokens";
import type { FaultBoard, PresetContext } from "./core/faults";
import type { JsonObject } from "./core/http";
import { DEFAULT_ENTERPRISE_MAX_USERS, type UserAccount } from "./state/model";
import { userRecord } from "./state/records";
import type { ServiceState } from "./state/store";

export type LogLine = (line: string) => void;

/** What every area module of the stand-in is given. */
export interface ServiceDeps {
  state: ServiceState;
  tokens: TokenIssuer;
  faults: FaultBoard;
  log: LogLine;
  /** The stand-in's own origin as clients reach it, e.g. "http://127.0.0.1:43123". */
  origin(): string;
  /** The contact address answered in plans and refusals; null = none (pages use the site's). */
  contactUrl: string | null;
}

/** The web console address of the user record (the stand-in serves a small console page). */
export function consoleUrl(deps: ServiceDeps): string {
  return `${deps.origin()}/console`;
}

export function recordOf(deps: ServiceDeps, user: UserAccount): JsonObject {
  return userRecord(user, deps.state.organisationOf(user), consoleUrl(deps));
}

export async function tokenFor(
  deps: ServiceDeps,
  user: UserAccount,
  ttlSeconds?: number,
): Promise<string> {
  return deps.tokens.issue(
    user,
    deps.state.organisationOf(user),
    deps.state.generation,
    { ttlSeconds },
  );
}

export function presetContext(deps: ServiceDeps): PresetContext {
  return {
    contactUrl: deps.contactUrl,
    enterpriseMaxUsers: DEFAULT_ENTERPRISE_MAX_USERS,
  };
}
