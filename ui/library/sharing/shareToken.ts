// A share token becomes one segment of the service's sharing paths. "." and ".." would be folded
// into the path by the URL parser (which also reads "%2e" as a dot), stepping out of it, and a
// control character has no place in a path. Any other text is the service's to judge.
const CONTROL_CHARACTER = /\p{Cc}/u;

/** True when a decoded share token can be sent as it is. */
export function isUsableShareToken(token: string): boolean {
  return (
    token !== "" &&
    token !== "." &&
    token !== ".." &&
    !CONTROL_CHARACTER.test(token)
  );
}
