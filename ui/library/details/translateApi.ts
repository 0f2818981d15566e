import { apiClient } from "../../session/api/apiClient";
import { isRecord } from "../../session/api/apiErrorBody";
import { unwrapEnvelope } from "../../session/api/envelope";
import { cleanActionItems, cleanSummary } from "../cards/placeholders";

/** The translation as the screen uses it; null for a part the answer did not really give. */
export interface Translation {
  summary_en: string | null;
  action_items_en: string[] | null;
  original_language: string | null;
}

export const TRANSLATE_TIMEOUT_MS = 180_000;

/**
 * Checks the shape of the service's answer: an English summary counts only when it is text that
 * says something, English action items only as their non-blank text entries (an empty list is no
 * translation of the items), and the language only as a non-blank text.
 */
export function readTranslation(value: unknown): Translation {
  const answer = isRecord(value) ? value : {};
  const language = answer.original_language;
  return {
    summary_en: cleanSummary(answer.summary_en),
    action_items_en: cleanActionItems(answer.action_items_en),
    original_language:
      typeof language === "string" && language.trim() !== "" ? language : null,
  };
}

/** Summary and action items in English, in one request. */
export async function translateToEnglish(
  summary: string | null,
  actionItems: readonly string[] | null,
): Promise<Translation> {
  const answer = await apiClient.post(
    "/agent/translate",
    { summary: summary ?? "", action_items: actionItems ?? [] },
    { timeout: TRANSLATE_TIMEOUT_MS },
  );
  return readTranslation(unwrapEnvelope<unknown>(answer.data));
}
