// The session's writes to the keyring and to the cached user run one after another, in the order
// the page asked for them. A sign-out's deletions therefore land after any write that started
// before it, even when the keyring answers slowly or works on several calls at once.

let tail: Promise<unknown> = Promise.resolve();

/** Runs `write` once every session write asked for earlier has finished (either way). */
export function inSessionOrder<T>(write: () => Promise<T>): Promise<T> {
  const run = tail.then(write, write);
  tail = run.catch(() => undefined);
  return run;
}
