import { randomBytes } from "node:crypto";
import { requireAccount } from "../auth/session";
import { escapeHtml, html, ok } from "../core/http";
import type { Router } from "../core/router";
import type { ServiceDeps } from "../deps";
import type { DriveProvider } from "../state/model";

export const DRIVE_LABELS: Record<DriveProvider, string> = {
  google: "Google Drive",
  onedrive: "OneDrive",
};
const PROVIDERS: DriveProvider[] = ["google", "onedrive"];

/** The consent page path of a provider; opening it with a live key connects the drive. */
export function consentPath(provider: DriveProvider): string {
  return `/oauth/${provider}/consent`;
}

/**
 * Google Drive and OneDrive connections. The authorisation address points at a page of the
 * stand-in itself: opening it (as the system browser does) connects that drive for the user
 * who asked for the address.
 */
export function registerDriveRoutes(
  api: Router,
  pages: Router,
  deps: ServiceDeps,
): void {
  for (const provider of PROVIDERS) {
    api.get(`/auth/${provider}/authorize`, async (ctx) => {
      const user = await requireAccount(deps, ctx);
      const key = randomBytes(24).toString("base64url");
      deps.state.openDriveConsent(key, user.id, provider);
      const url = `${deps.origin()}${consentPath(provider)}?state=${encodeURIComponent(key)}`;
      return ok({ authorization_url: url });
    });

    api.get(`/auth/${provider}/status`, async (ctx) => {
      const user = await requireAccount(deps, ctx);
      return ok({ connected: user.drives[provider] });
    });

    api.delete(`/auth/${provider}/disconnect`, async (ctx) => {
      const user = await requireAccount(deps, ctx);
      user.drives[provider] = false;
      return ok({ connected: false });
    });

    pages.get(consentPath(provider), (ctx) => {
      const label = DRIVE_LABELS[provider];
      const done = deps.state.completeDriveConsent(
        ctx.query.get("state") ?? "",
      );
      if (!done || done.provider !== provider) {
        return html(
          400,
          `${label} not connected`,
          `<h1>${escapeHtml(label)} not connected</h1><p>This link has expired or was already used. Start again from TavroNotes.</p>`,
        );
      }
      deps.log(`${label} connected for user ${done.user.id}`);
      return html(
        200,
        `${label} connected`,
        `<h1>${escapeHtml(label)} connected</h1><p>You can close this window and return to TavroNotes.</p>`,
      );
    });
  }
}
