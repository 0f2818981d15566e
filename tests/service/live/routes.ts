import { requireAccount } from "../auth/session";
import { badRequest, ok } from "../core/http";
import type { Router } from "../core/router";
import { objectBody } from "../core/validate";
import type { ServiceDeps } from "../deps";
import type { LiveService } from "./service";

/** The service calls around a live recording: the socket key, the session and discarded time. */
export function registerLiveRoutes(
  api: Router,
  deps: ServiceDeps,
  live: LiveService,
): void {
  api.get("/deepgram/token", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    return ok({ key: live.keys.issue(user.id, live.switches.keyTtlSeconds) });
  });

  api.post("/deepgram/session", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const meetingId = objectBody(await ctx.body()).meeting_id;
    if (typeof meetingId !== "string" || meetingId.trim() === "") {
      throw badRequest("INVALID_REQUEST", "meeting_id is required");
    }
    const at = new Date(live.now()).toISOString();
    live.sessions.push({ meetingId, userId: user.id, at });
    return ok({ meeting_id: meetingId, registered_at: at });
  });

  api.post("/database/recording-time/discarded", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const seconds = objectBody(await ctx.body()).duration_seconds;
    if (
      typeof seconds !== "number" ||
      !Number.isFinite(seconds) ||
      seconds < 0
    ) {
      throw badRequest(
        "INVALID_REQUEST",
        "duration_seconds must be a number of seconds",
      );
    }
    live.discarded.push({
      durationSeconds: seconds,
      userId: user.id,
      at: new Date(live.now()).toISOString(),
    });
    return ok({ duration_seconds: seconds, recorded: true });
  });
}
