import { isUsableShareToken } from "../../library/sharing/shareToken";

/** Links with the program's URL schemes; scheme names match in any letter case. */
const SHARE_LINK = /^(?:zorvaneapp|tavronotes):\/\/share\/([^/?#]+)/i;
const ACTION_ITEMS_LINK =
  /^(?:zorvaneapp|tavronotes):\/\/action-items(?:[/?#]|$)/i;

export type ActionItemBucket = "pending" | "overdue" | "completed";
const BUCKETS: ReadonlySet<string> = new Set([
  "pending",
  "overdue",
  "completed",
]);

/**
 * The share token of a share link (percent-decoded), or null when the link is none or its token
 * is empty, "." or ".." or holds a control character after decoding. A malformed percent-escape
 * throws (URIError).
 */
export function shareTokenOf(url: string): string | null {
  const match = SHARE_LINK.exec(url);
  if (!match) return null;
  const token = decodeURIComponent(match[1]);
  return isUsableShareToken(token) ? token : null;
}

export function isActionItemsLink(url: string): boolean {
  return ACTION_ITEMS_LINK.test(url);
}

/** The first "bucket" query member, lower-cased, when it names a bucket. */
export function actionItemsBucketOf(url: string): ActionItemBucket | null {
  const match = /[?&]bucket=([^&#]*)/.exec(url);
  if (!match) return null;
  const bucket = match[1].toLowerCase();
  return BUCKETS.has(bucket) ? (bucket as ActionItemBucket) : null;
}

/** The route an action-items link opens. */
export function actionItemsRoute(url: string): string {
  const bucket = actionItemsBucketOf(url);
  return bucket ? `/action-items?bucket=${bucket}` : "/action-items";
}

export function sharedRoute(token: string): string {
  return `/shared/${encodeURIComponent(token)}`;
}
