import { HttpError, ok } from "../core/http";
import type { Router } from "../core/router";
import { objectBody } from "../core/validate";
import type { LiveService } from "./service";
import { applySwitches, switchesJson } from "./switches";

/** Test control of the live socket, under /__test/live. */
export function registerLiveControl(control: Router, live: LiveService): void {
  control.get("/live/switches", () => ok(switchesJson(live.switches)));
  control.post("/live/switches", async (ctx) => {
    applySwitches(live.switches, objectBody(await ctx.body()));
    return ok(switchesJson(live.switches));
  });

  control.post("/live/drop", () => ok({ dropped: live.dropAll() }));
  control.post("/live/release-held", () =>
    ok({ released: live.releaseHeld() }),
  );

  control.get("/live/connections", () =>
    ok(live.connections.map((c) => c.summary())),
  );
  control.delete("/live/connections", () => {
    live.connections = [];
    return ok({ cleared: true });
  });
  // The connection's summary plus every audio byte it received (base64 of 16-bit little-endian PCM).
  control.get("/live/connections/:id", (ctx) => {
    const record = live.connection(Number(ctx.params.id));
    if (!record)
      throw new HttpError({
        status: 404,
        errorCode: "NOT_FOUND",
        message: "No such connection",
      });
    return ok({
      ...record.summary(),
      audio: record.audioData().toString("base64"),
    });
  });

  control.get("/live/sessions", () => ok(live.sessions.map((s) => ({ ...s }))));
  control.get("/live/discarded", () =>
    ok(live.discarded.map((d) => ({ ...d }))),
  );
}
