import { useAuthStore } from "../auth/authStore";

// The share token of the last share link, kept until a sign-in takes it. It remembers who was signed
// in when it arrived, so a link followed by one user never redirects another user's sign-in.
let pending: { token: string; ownerUserId: string | null } | null = null;

function signedInUserId(): string | null {
  const { token, user } = useAuthStore.getState();
  if (!token || !user || user.id === undefined || user.id === null) return null;
  return String(user.id);
}

export function rememberPendingShareToken(token: string): void {
  pending = { token, ownerUserId: signedInUserId() };
}

/** Empties the slot; gives the token unless another user left it there. */
export function takePendingShareToken(
  userId?: string | number | null,
): string | null {
  const taken = pending;
  pending = null;
  if (!taken) return null;
  if (taken.ownerUserId !== null && taken.ownerUserId !== String(userId ?? ""))
    return null;
  return taken.token;
}
