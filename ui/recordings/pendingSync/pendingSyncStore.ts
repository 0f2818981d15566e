import { create } from "zustand";
import { useAuthStore } from "../../session/auth/authStore";
import { readPendingEntries, type PendingSyncEntry } from "./storedEntries";

interface PendingSyncState {
  /** The signed-in user's stored entries, in stored order (newest first). */
  entries: PendingSyncEntry[];
  /** A sync run is working through entries. */
  syncing: boolean;
}

export const usePendingSyncStore = create<PendingSyncState>(() => ({
  entries: [],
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
  usePendingSyncStore.setState({
    entries:
      userId === null ? [] : list.filter((entry) => entry.userId === userId),
  });
}

/** The signed-in user's entry with that id. */
export function findPendingEntry(id: string): PendingSyncEntry | undefined {
  return usePendingSyncStore
    .getState()
    .entries.find((entry) => entry.id === id);
}
