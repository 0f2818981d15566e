// Who works on a queued recording right now: its save job, from before it stores the entry until
// its delivery has ended, or a sync run while it hands the entry over. The two never work on the
// same entry: a run leaves an entry whose save is in flight alone, and a save that begins while a
// run holds its entry waits until the run lets go.

const saves = new Map<string, number>();
const runs = new Map<string, Promise<void>>();

/**
 * Marks the recording's save as in flight (at once, so that no run starts on it afterwards) and
 * resolves once no run holds its entry any more.
 */
export async function markSaveInFlight(id: string): Promise<void> {
  saves.set(id, (saves.get(id) ?? 0) + 1);
  for (let held = runs.get(id); held; held = runs.get(id)) await held;
}

export function clearSaveInFlight(id: string): void {
  const count = (saves.get(id) ?? 0) - 1;
  if (count > 0) saves.set(id, count);
  else saves.delete(id);
}

export function isSaveInFlight(id: string): boolean {
  return saves.has(id);
}

/**
 * Takes the entry for a sync run: answers the function that lets it go again, or null when a
 * save is in flight for it (or another run holds it).
 */
export function claimForRun(id: string): (() => void) | null {
  if (saves.has(id) || runs.has(id)) return null;
  let release!: () => void;
  runs.set(
    id,
    new Promise<void>((resolve) => {
      release = resolve;
    }),
  );
  return () => {
    runs.delete(id);
    release();
  };
}
