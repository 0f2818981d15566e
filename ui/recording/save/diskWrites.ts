// Recording writes to the local folder that have begun and not yet ended. The quit flow's time
// cap may cut off network steps, never these.

const running = new Set<Promise<unknown>>();

/** Tracks `write` until it settles and hands it back. */
export function trackDiskWrite<T>(write: Promise<T>): Promise<T> {
  running.add(write);
  const forget = () => running.delete(write);
  write.then(forget, forget);
  return write;
}

/** Resolves once every tracked write (also ones that begin meanwhile) has settled. */
export async function diskWritesSettled(): Promise<void> {
  while (running.size > 0) await Promise.allSettled([...running]);
}
