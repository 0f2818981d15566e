import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { API_TIMEOUT_MS, apiClient } from "../../session/api/apiClient";
import type { RecordingContent } from "../../recordings/model/transcript";
import { TRANSLATE_TIMEOUT_MS } from "./translateApi";
import { useTranslation, type TranslateCard } from "./useTranslation";

const cloud = {
  id: 4,
  file_name: "Réunion",
  file_location: "s3",
  transcript_location: "s3://t/4.json",
};
const content: RecordingContent = {
  audio_url: null,
  transcript_data: {
    segments: [],
    summary: "Résumé",
    action_items: ["Appeler Ana"],
  },
};

/** Presses a card's Translate with `answer` as the service's reply; answers the hook and the save. */
async function translate(answer: unknown, card: TranslateCard) {
  const post = vi
    .spyOn(apiClient, "post")
    .mockImplementation(async (path) =>
      path === "/agent/translate" ? { data: { data: answer } } : { data: {} },
    );
  const hook = renderHook(() =>
    useTranslation({
      id: "4",
      record: cloud,
      content,
      summary: "Résumé",
      actionItems: ["Appeler Ana"],
      contentLanguage: "french",
      onError: (text) => {
        throw new Error(text);
      },
    }),
  );
  await act(async () => hook.result.current.press(card));
  await act(async () => undefined);
  const saved = post.mock.calls.find(
    (c) => c[0] === "/database/update/transcript-content",
  )?.[1] as Record<string, unknown> | undefined;
  return { result: hook.result.current, saved };
}

afterEach(() => vi.restoreAllMocks());

describe("useTranslation", () => {
  it("waits for the translation longer than other calls, inside the service client's own bound", () => {
    expect(API_TIMEOUT_MS).toBeGreaterThan(TRANSLATE_TIMEOUT_MS);
  });

  it.each([
    [
      "an empty list of English items leaves the items as they are",
      { summary_en: "Summary", action_items_en: [] },
      "actions" as const,
      { summary: null, actionItems: null },
      { summary_en: "Summary", original_language: "french" },
    ],
    [
      "an empty English summary leaves the summary as it is",
      { summary_en: "", action_items_en: ["Call Ana"] },
      "summary" as const,
      { summary: null, actionItems: null },
      { action_items_en: ["Call Ana"], original_language: "french" },
    ],
    [
      "entries that are not text are left out",
      {
        summary_en: 7,
        action_items_en: [5, null, { t: 1 }, " Call Ana "],
        original_language: ["fr"],
      },
      "actions" as const,
      { summary: null, actionItems: [" Call Ana "] },
      { action_items_en: [" Call Ana "], original_language: "french" },
    ],
    [
      "an answer that is no object gives no translation",
      "Service busy",
      "summary" as const,
      { summary: null, actionItems: null },
      { original_language: "french" },
    ],
  ])(
    "%s, and only what the answer gave is saved",
    async (_name, answer, card, shown, saved) => {
      const run = await translate(answer, card);
      expect({
        summary: run.result.summary,
        actionItems: run.result.actionItems,
      }).toEqual(shown);
      expect(run.saved).toEqual({
        transcript_location: "s3://t/4.json",
        recording_id: "4",
        ...saved,
      });
    },
  );
});
