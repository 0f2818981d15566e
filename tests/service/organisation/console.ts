import { accountFromToken } from "../auth/session";
import { HttpError, escapeHtml, html, type Reply } from "../core/http";
import type { Router } from "../core/router";
import type { ServiceDeps } from "../deps";
import type { OrganisationStorage, UserAccount } from "../state/model";

const CHOICES: Array<{
  value: Exclude<OrganisationStorage, "none" | "own_s3">;
  label: string;
}> = [
  { value: "managed", label: "TavroDrive (managed storage)" },
  { value: "google_drive", label: "Google Drive" },
  { value: "onedrive", label: "OneDrive" },
];

/**
 * A minimal web console: the storage settings page an organisation administrator opens
 * (signed in by the token in its address) to choose where recordings are kept.
 */
export function registerConsolePages(pages: Router, deps: ServiceDeps): void {
  pages.get("/console", () =>
    html(
      200,
      "Enterprise Console",
      "<h1>Enterprise Console</h1><p>Open the console from TavroNotes to sign in.</p>",
    ),
  );

  pages.get("/console/login", async (ctx) => {
    const admin = await consoleAdmin(ctx.query.get("token") ?? "");
    if (!("user" in admin)) return admin.reply;
    const org = deps.state.organisationOf(admin.user)!;
    const options = CHOICES.map(
      (c) =>
        `<label><input type="radio" name="storage" value="${c.value}"${org.storage === c.value ? " checked" : ""}> ${escapeHtml(c.label)}</label><br>`,
    ).join("");
    const token = escapeHtml(ctx.query.get("token") ?? "");
    return html(
      200,
      "Storage settings",
      `<h1>Storage settings for ${escapeHtml(org.name)}</h1>` +
        `<form method="post" action="/console/storage"><input type="hidden" name="token" value="${token}">${options}` +
        `<button type="submit">Save</button></form>`,
    );
  });

  pages.post("/console/storage", async (ctx) => {
    const form = new URLSearchParams(await ctx.text());
    const admin = await consoleAdmin(form.get("token") ?? "");
    if (!("user" in admin)) return admin.reply;
    const choice = CHOICES.find((c) => c.value === form.get("storage"));
    if (!choice)
      return html(400, "Storage not saved", "<h1>Choose a storage first</h1>");
    const org = deps.state.organisationOf(admin.user)!;
    org.storage = choice.value;
    deps.log(`organisation ${org.id} chose storage ${choice.value}`);
    return html(
      200,
      "Storage saved",
      `<h1>${escapeHtml(choice.label)} chosen</h1><p>You can return to TavroNotes.</p>`,
    );
  });

  async function consoleAdmin(
    token: string,
  ): Promise<{ user: UserAccount } | { reply: Reply }> {
    let user: UserAccount;
    try {
      user = await accountFromToken(deps, token);
    } catch (error) {
      if (!(error instanceof HttpError)) throw error;
      return {
        reply: html(
          401,
          "Sign-in failed",
          "<h1>Sign-in failed</h1><p>Open the console again from TavroNotes.</p>",
        ),
      };
    }
    const org = deps.state.organisationOf(user);
    if (user.plan !== "enterprise" || !org || !user.isOrgAdmin) {
      return {
        reply: html(
          403,
          "Not allowed",
          "<h1>Only organization administrators can change storage</h1>",
        ),
      };
    }
    return { user };
  }
}
