import { useAuthStore } from "../../session/auth/authStore";
import { PENDING_SYNC_INTERVAL_MS } from "./pendingEntries";
import { refreshPendingView, usePendingSyncStore } from "./pendingSyncStore";
import { syncPendingRecordings, type SyncOptions } from "./syncRun";

let installed = false;

function runWhileOnline(options: SyncOptions): void {
  if (typeof navigator !== "undefined" && navigator.onLine === false) return;
  syncPendingRecordings(options).catch((error: unknown) =>
    console.error("[pendingSync] run failed:", error),
  );
}

function userIdOf(user: { id?: string | number } | null): string | null {
  return user?.id === undefined || user.id === null ? null : String(user.id);
}

/** Installs the queue's triggers (main window only); a second call does nothing. */
export function startPendingSync(): void {
  if (installed) return;
  installed = true;
  window.addEventListener("online", () =>
    runWhileOnline({ retryRefused: true }),
  );
  setInterval(() => {
    const { entries, photosWaiting } = usePendingSyncStore.getState();
    if (entries.length > 0 || photosWaiting > 0)
      runWhileOnline({ retryRefused: false });
  }, PENDING_SYNC_INTERVAL_MS);
  let lastUserId: string | null | undefined = undefined;
  const onSession = (state: ReturnType<typeof useAuthStore.getState>): void => {
    if (!state.hydrated) return;
    const userId = userIdOf(state.user);
    if (userId === lastUserId) return;
    lastUserId = userId;
    refreshPendingView();
    if (state.token && userId !== null) runWhileOnline({ retryRefused: true });
  };
  useAuthStore.subscribe(onSession);
  refreshPendingView();
  onSession(useAuthStore.getState());
}

export function resetPendingSyncTriggersForTest(): void {
  installed = false;
}
