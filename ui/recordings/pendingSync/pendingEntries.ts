import { getSettingsStore, settingsStore } from "../../native/store";
import { refreshPendingView } from "./pendingSyncStore";
import {
  PENDING_SYNC_KEY,
  readPendingEntries,
  type NewPendingEntry,
  type PendingSyncEntry,
  type PendingSyncKind,
} from "./storedEntries";

export {
  PENDING_SYNC_KEY,
  readPendingEntries,
  type NewPendingEntry,
  type ParkedAttachment,
  type PendingSyncEntry,
  type PendingSyncKind,
} from "./storedEntries";

export const PENDING_SYNC_INTERVAL_MS = 60000;

/** Stores the list, puts it on disk at once (a queued recording must survive a crash), and refreshes the view. */
export async function writePendingEntries(
  list: PendingSyncEntry[],
): Promise<void> {
  await settingsStore.set(PENDING_SYNC_KEY, list);
  await (await getSettingsStore()).save();
  refreshPendingView(list);
}

// Every change reads the stored list afresh and writes it whole; changes run one at a time so
// that two of them never write over each other.
let changes: Promise<unknown> = Promise.resolve();

function changeEntries(
  change: (list: PendingSyncEntry[]) => PendingSyncEntry[] | null,
): Promise<void> {
  const next = changes
    .catch(() => undefined)
    .then(async () => {
      const changed = change(await readPendingEntries());
      if (changed) await writePendingEntries(changed);
    });
  changes = next;
  return next;
}

/** Changes the stored entry with that id; nothing is written when there is none. */
function changeEntry(
  id: string,
  update: (entry: PendingSyncEntry) => PendingSyncEntry,
): Promise<void> {
  return changeEntries((list) =>
    list.some((e) => e.id === id)
      ? list.map((e) => (e.id === id ? update(e) : e))
      : null,
  );
}

/** The stored entry with that id once the changes begun before have been stored, or none. */
export async function readPendingEntry(
  id: string,
): Promise<PendingSyncEntry | undefined> {
  await changes.catch(() => undefined);
  return (await readPendingEntries()).find((e) => e.id === id);
}

/** Puts the entry first (replacing one with the same id), with no attempts and no error yet. */
export function queuePendingRecording(entry: NewPendingEntry): Promise<void> {
  return changeEntries((list) => [
    {
      ...entry,
      attempts: 0,
      lastError: null,
      idempotencyKey: entry.idempotencyKey ?? crypto.randomUUID(),
    },
    ...list.filter((e) => e.id !== entry.id),
  ]);
}

export function removePendingEntry(id: string): Promise<void> {
  return changeEntries((list) =>
    list.some((e) => e.id === id) ? list.filter((e) => e.id !== id) : null,
  );
}

export function patchPendingEntry(
  id: string,
  fields: Partial<PendingSyncEntry>,
): Promise<void> {
  return changeEntry(id, (e) => ({ ...e, ...fields }));
}

/**
 * The recording has reached the service as `deliveredId`: the entry stays only for the photos
 * parked with it. Whatever a refusal of the recording left no longer applies.
 */
export function markEntryDelivered(
  id: string,
  deliveredId: string,
): Promise<void> {
  return changeEntry(id, ({ refusedAt: _refusedAt, ...rest }) => ({
    ...rest,
    deliveredId,
  }));
}

/** Takes one parked photo (by its file) off the entry: it was sent, or will never be. */
export function dropParkedAttachment(id: string, path: string): Promise<void> {
  return changeEntry(id, (e) => ({
    ...e,
    attachments: (e.attachments ?? []).filter((a) => a.path !== path),
  }));
}

/** Sets where the entry goes: registered as kept on this computer, or uploaded to that cloud. */
export function retargetPendingEntry(
  id: string,
  kind: PendingSyncKind,
  cloudProvider: string | undefined,
): Promise<void> {
  return changeEntry(id, ({ cloudProvider: _previous, ...rest }) =>
    kind === "upload-cloud" && cloudProvider !== undefined
      ? { ...rest, kind, cloudProvider }
      : { ...rest, kind },
  );
}

/**
 * A run stopped at the entry (the service unreachable or busy): one more attempt, the service's
 * words when it gave any, and the entry waits behind every other one until it is tried again.
 */
export function holdBackPendingEntry(
  id: string,
  serviceText: string | null,
): Promise<void> {
  return changeEntries((list) => {
    if (!list.some((e) => e.id === id)) return null;
    const turn = 1 + Math.max(0, ...list.map((e) => e.heldBackTurn ?? 0));
    return list.map((e) =>
      e.id === id
        ? {
            ...e,
            attempts: e.attempts + 1,
            lastError: serviceText ?? e.lastError,
            heldBackTurn: turn,
          }
        : e,
    );
  });
}

/** Adds one attempt to the entry (a run stopped by a session that is no longer valid). */
export function countPendingAttempt(id: string): Promise<void> {
  return changeEntry(id, (e) => ({ ...e, attempts: e.attempts + 1 }));
}

/** The order a run works in: oldest first, entries held back by earlier runs last. */
export function runOrder(
  stored: readonly PendingSyncEntry[],
): PendingSyncEntry[] {
  return [...stored]
    .reverse()
    .sort((a, b) => (a.heldBackTurn ?? 0) - (b.heldBackTurn ?? 0));
}

export function markPendingRefused(
  id: string,
  message: string,
  options: { countAttempt: boolean; alerted: boolean },
): Promise<void> {
  return changeEntry(id, (e) => ({
    ...e,
    attempts: e.attempts + (options.countAttempt ? 1 : 0),
    lastError: message,
    refusedAt: new Date().toISOString(),
    refusalAlerted: e.refusalAlerted || options.alerted,
  }));
}
