// The queue of recordings waiting for the service, as it is kept in the settings file.
import { settingsStore } from "../../native/store";

export const PENDING_SYNC_KEY = "pendingRecordingSync";

export type PendingSyncKind = "register-local" | "upload-cloud";

/** A photo kept on this computer until its recording reaches the service. */
export interface ParkedAttachment {
  path: string;
  fileName: string;
  contentType: string;
  timestampSec: number;
}

/** A saved recording whose registration or upload has not reached the service yet. */
export interface PendingSyncEntry {
  id: string;
  userId: string;
  kind: PendingSyncKind;
  title: string;
  tags: string[];
  audioPath: string;
  audioFileName: string;
  transcriptPath: string;
  durationSeconds: number;
  language: string;
  recordingType: string;
  createdAt: string;
  cloudProvider?: string;
  attachments: ParkedAttachment[];
  attempts: number;
  lastError: string | null;
  refusedAt?: string;
  refusalAlerted?: boolean;
  /** Sent with every upload of this entry, so the service can recognise a repeat. */
  idempotencyKey?: string;
  /**
   * Set when a run stopped at this entry (the service busy or out of reach): runs take the
   * entries without it first, then these in the order they were held back, so an entry the
   * service keeps failing never holds up the ones behind it.
   */
  heldBackTurn?: number;
  /**
   * Set once the recording has reached the service, under this id, while photos are still parked
   * with it: the entry then stands only for those photos, and the recording is not sent again.
   */
  deliveredId?: string;
}

export type NewPendingEntry = Omit<
  PendingSyncEntry,
  "attempts" | "lastError" | "idempotencyKey" | "heldBackTurn" | "deliveredId"
> &
  Partial<Pick<PendingSyncEntry, "idempotencyKey">>;

/** The stored entries of all users, newest first; anything that is not a list reads as empty. */
export async function readPendingEntries(): Promise<PendingSyncEntry[]> {
  const stored = await settingsStore.get<unknown>(PENDING_SYNC_KEY);
  return Array.isArray(stored) ? (stored as PendingSyncEntry[]) : [];
}
