import type { NavigateFunction } from "react-router-dom";
import { takePendingShareToken } from "./pendingShareToken";
import type { UserData } from "../auth/userData";

export interface HomeNavigationState {
  chooseUserMode?: boolean;
}

/** After a verified code: a share link opened before signing in, else Home (asking a new user for the mode). */
export function navigateAfterSignIn(
  navigate: NavigateFunction,
  user: UserData,
  options: { useShareLink: boolean },
): void {
  const shareToken = options.useShareLink
    ? takePendingShareToken(user.id ?? null)
    : null;
  if (shareToken) {
    navigate(`/shared/${encodeURIComponent(shareToken)}`, { replace: true });
    return;
  }
  const state: HomeNavigationState | undefined =
    user.is_new_user === true ? { chooseUserMode: true } : undefined;
  navigate("/", { replace: true, state });
}
