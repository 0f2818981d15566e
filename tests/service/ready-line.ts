/** The line the stand-in prints once it answers; the client helper waits for it. */
export const READY_PREFIX = "[stand-in] listening on ";
