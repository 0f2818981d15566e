/** Waits before each of the six reads of one poll: reads fall about 0, 1, 3, 7, 15 and 30 s in. */
export const STORAGE_GATE_DELAYS: readonly number[] = [
  0, 1000, 2000, 4000, 8000, 15000,
];
export const USER_RECORD_READ_TIMEOUT_MS = 15000;
export const FOCUS_RECHECK_DELAY_MS = 250;

export interface StorageSetupRead {
  ok: boolean;
  storageSetupRequired: boolean;
}

export type StorageSetupOutcome =
  "lifted" | "needsChoice" | "networkError" | "cancelled";

export interface PollStorageSetupOptions {
  read: () => Promise<StorageSetupRead>;
  onRead?: (result: StorageSetupRead) => Promise<void> | void;
  isCancelled?: () => boolean;
  delays?: readonly number[];
  sleep?: (ms: number) => Promise<void>;
}

const defaultSleep = (ms: number) =>
  new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Reads the user record on a back-off until the organisation's storage has been chosen. */
export async function pollStorageSetup(
  options: PollStorageSetupOptions,
): Promise<StorageSetupOutcome> {
  const {
    read,
    onRead,
    isCancelled = () => false,
    delays = STORAGE_GATE_DELAYS,
    sleep = defaultSleep,
  } = options;
  let last: StorageSetupRead | null = null;
  for (const delay of delays) {
    if (isCancelled()) return "cancelled";
    if (delay > 0) {
      await sleep(delay);
      if (isCancelled()) return "cancelled";
    }
    let result: StorageSetupRead;
    try {
      result = await read();
    } catch {
      result = { ok: false, storageSetupRequired: false };
    }
    if (isCancelled()) return "cancelled";
    last = result;
    try {
      await onRead?.(result);
    } catch {
      // A failing observer does not end the poll.
    }
    if (result.ok && !result.storageSetupRequired) return "lifted";
  }
  if (isCancelled()) return "cancelled";
  return last?.ok ? "needsChoice" : "networkError";
}

export interface SingleFlightPoll {
  start: (options: PollStorageSetupOptions) => Promise<StorageSetupOutcome>;
  isRunning: () => boolean;
}

/** One poll at a time: a start while one runs joins it instead of starting another. */
export function createSingleFlight(
  poll: (
    options: PollStorageSetupOptions,
  ) => Promise<StorageSetupOutcome> = pollStorageSetup,
): SingleFlightPoll {
  let running: Promise<StorageSetupOutcome> | null = null;
  return {
    start(options) {
      if (running) return running;
      const current = poll(options).finally(() => {
        if (running === current) running = null;
      });
      running = current;
      return current;
    },
    isRunning: () => running !== null,
  };
}
