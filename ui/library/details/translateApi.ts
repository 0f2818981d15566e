import { apiClient } from "../../session/api/apiClient";
import { unwrapEnvelope } from "../../session/api/envelope";

export interface Translation {
  summary_en?: string | null;
  action_items_en?: string[] | null;
  original_language?: string | null;
}

export const TRANSLATE_TIMEOUT_MS = 180_000;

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
  return unwrapEnvelope<Translation>(answer.data);
}
