import { requireAccount } from "../auth/session";
import { badRequest, ok } from "../core/http";
import type { Router } from "../core/router";
import { objectBody } from "../core/validate";
import type { ServiceDeps } from "../deps";

const FEEDBACK_TYPES = new Set([
  "INQUIRY",
  "BUG",
  "COMPLAINT",
  "FEATURE",
  "BILLING",
]);

/** The contact form's messages; tests read them back under /__test/contact-messages. */
export function registerContactRoutes(
  api: Router,
  control: Router,
  deps: ServiceDeps,
): void {
  api.post("/contact", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const body = objectBody(await ctx.body());
    const { name, email, message, type, phone } = body;
    if (typeof message !== "string" || message.trim() === "")
      throw badRequest("INVALID_REQUEST", "message is required");
    if (typeof type !== "string" || !FEEDBACK_TYPES.has(type))
      throw badRequest("INVALID_REQUEST", "type is not a known feedback type");
    if (typeof name !== "string" || typeof email !== "string")
      throw badRequest("INVALID_REQUEST", "name and email are required");
    if (phone !== undefined && typeof phone !== "string")
      throw badRequest("INVALID_REQUEST", "phone must be text");
    deps.state.contactMessages.push({ ...body, userId: user.id });
    return ok({ sent: true });
  });

  control.get("/contact-messages", () =>
    ok(deps.state.contactMessages.map((m) => ({ ...m }))),
  );
}
