import { requireAccount } from "../auth/session";
import { badRequest, ok } from "../core/http";
import type { Router } from "../core/router";
import { nameField, objectBody } from "../core/validate";
import { recordOf, type ServiceDeps } from "../deps";
import { parseMultipart } from "../recordings/multipart";
import { objectUrl } from "../recordings/routes";

const MAX_PICTURE_BYTES = 10 * 1024 * 1024;
const PICTURE_TYPES = new Set(["image/png", "image/jpeg", "image/webp"]);

/** The signed-in user's record and the changes a user makes to it. */
export function registerUserRoutes(api: Router, deps: ServiceDeps): void {
  // The user record comes wrapped twice: {data: {data: record}}.
  api.get("/table/user_data", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    return ok({ data: recordOf(deps, user) });
  });

  api.post("/database/update/user-details", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    user.name = nameField(objectBody(await ctx.body()));
    return ok(recordOf(deps, user));
  });

  api.post("/database/accept-tandc", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    user.termsAcceptedAt ??= new Date(deps.state.now()).toISOString();
    return ok({ tandc: true, tandc_ts: user.termsAcceptedAt });
  });

  api.get("/auth/notification-preferences", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    return ok({ email_notifications: user.emailNotifications });
  });

  api.put("/auth/notification-preferences", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const value = objectBody(await ctx.body()).email_notifications;
    if (typeof value !== "boolean") {
      throw badRequest(
        "INVALID_REQUEST",
        "email_notifications must be true or false",
      );
    }
    user.emailNotifications = value;
    return ok({ email_notifications: value });
  });

  api.post("/auth/profile-picture", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const parts = parseMultipart(
      await ctx.bytes(MAX_PICTURE_BYTES + 64 * 1024),
      ctx.headers["content-type"],
    );
    const picture = parts.find(
      (p) => p.name === "profile_pic" && p.fileName !== null,
    );
    if (!picture || picture.data.length === 0)
      throw badRequest("INVALID_REQUEST", "profile_pic is required");
    const type = (picture.contentType ?? "").toLowerCase();
    if (!PICTURE_TYPES.has(type))
      throw badRequest(
        "INVALID_REQUEST",
        "The picture must be PNG, JPEG or WebP",
      );
    const stored = deps.state.recordings.putObject(picture.data, type);
    user.profilePicUrl = objectUrl(deps, stored.key);
    return ok({ profile_pic_url: user.profilePicUrl });
  });

  api.delete("/auth/account", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    deps.state.users.delete(user.id);
    return ok({ deleted: true });
  });
}
