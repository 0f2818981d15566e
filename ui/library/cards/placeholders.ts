// Whether a summary or a list of action items really holds content. The service writes
// placeholder sentences and bare punctuation where generation found nothing.

const NOTHING_FOUND =
  /^no\s+(summary|action\s*items?|content)\s+(found|generated|available)/i;
const EMPTY_WORDS = /^(na|n\/a|none|null|undefined|-{1,3})\.?$/i;
const ONLY_PUNCTUATION = /^[#*_>`~\-|:.\s]*$/;

function isPlaceholderSummary(trimmed: string): boolean {
  return (
    trimmed === "" ||
    NOTHING_FOUND.test(trimmed) ||
    EMPTY_WORDS.test(trimmed) ||
    ONLY_PUNCTUATION.test(trimmed)
  );
}

/** The summary trimmed, or null when it is not text or only a placeholder. */
export function cleanSummary(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const trimmed = value.trim();
  return isPlaceholderSummary(trimmed) ? null : trimmed;
}

/** The non-blank text entries (kept as they are), or null when none remain. */
export function cleanActionItems(value: unknown): string[] | null {
  if (!Array.isArray(value)) return null;
  const items = value.filter(
    (item): item is string => typeof item === "string" && item.trim() !== "",
  );
  return items.length > 0 ? items : null;
}

export const hasSummary = (value: unknown): boolean =>
  cleanSummary(value) !== null;

export const hasActionItems = (value: unknown): boolean =>
  cleanActionItems(value) !== null;

export function canRegenerateSummary(busy: boolean, summary: unknown): boolean {
  return !busy && !hasSummary(summary);
}

export function canRegenerateActionItems(
  busy: boolean,
  actionItems: unknown,
  noneFound: boolean,
): boolean {
  return !busy && !noneFound && !hasActionItems(actionItems);
}

/** Generation ran (a summary exists) and found no action items. */
export function actionItemsNoneFound(
  actionItems: unknown,
  summary: unknown,
): boolean {
  return !hasActionItems(actionItems) && hasSummary(summary);
}
