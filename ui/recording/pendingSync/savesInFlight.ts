// Recordings whose save job is still talking to the service. Their queue entries exist already
// (so a crash loses nothing), but a sync run leaves them to the save job.

const inFlight = new Set<string>();

export function markSaveInFlight(id: string): void {
  inFlight.add(id);
}

export function clearSaveInFlight(id: string): void {
  inFlight.delete(id);
}

export function isSaveInFlight(id: string): boolean {
  return inFlight.has(id);
}
