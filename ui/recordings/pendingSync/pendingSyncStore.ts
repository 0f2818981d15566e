import { create } from "zustand";
import { useAuthStore } from "../../session/auth/authStore";
import { readPendingEntries, type PendingSyncEntry } from "./storedEntries";

interface PendingSyncState {
  /**
   * The signed-in user's recordings that have not reached the service yet, in stored order
   * (newest first).
   */
  entries: PendingSyncEntry[];
  /**
   * How many of the signed-in user's recordings are on the service with photos still waiting to
   * be sent; they are listed by the service, not here.
   */
  photosWaiting: number;
  /** A sync run is working through entries. */
  syncing: boolean;
}

export const usePendingSyncStore = create<PendingSyncState>(() => ({
  entries: [],
  photosWaiting: 0,
  syncing: false,
}));

function signedInUserId(): string | null {
  const id = useAuthStore.getState().user?.id;
  return id === undefined || id === null ? null : String(id);
}

/** Shows the signed-in user's entries of `list` (read from the store when not given). */
export function refreshPendingView(list?: PendingSyncEntry[]): void {
  if (!list) {
    void readPendingEntries()
      .then((read) => refreshPendingView(read))
      .catch((error: unknown) =>
        console.error("[pendingSync] could not read the queue:", error),
      );
    return;
  }
  const userId = signedInUserId();
  const mine =
    userId === null ? [] : list.filter((entry) => entry.userId === userId);
  usePendingSyncStore.setState({
    entries: mine.filter((entry) => entry.deliveredId === undefined),
    photosWaiting: mine.filter((entry) => entry.deliveredId !== undefined)
      .length,
  });
}

/** The signed-in user's entry with that id. */
export function findPendingEntry(id: string): PendingSyncEntry | undefined {
  return usePendingSyncStore
    .getState()
    .entries.find((entry) => entry.id === id);
}
