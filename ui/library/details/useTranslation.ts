import { useEffect, useRef, useState } from "react";
import type { RecordingInfo } from "../../recordings/model/recordingTypes";
import type { RecordingContent } from "../../recordings/model/transcript";
import { describeError } from "../../session/api/errorText";
import { queryClient, queryKeys } from "../../session/api/queryClient";
import { cleanActionItems, cleanSummary } from "../cards/placeholders";
import { storeNotes, type NoteFields } from "./storeNotes";
import { translateToEnglish, type Translation } from "./translateApi";

export type TranslateCard = "summary" | "actions";

/**
 * What a translation stores. A local transcript file takes all three (null for a missing part);
 * the service is sent only the parts the answer gave, so a stored English version is never
 * overwritten with nothing.
 */
export function translationFields(
  record: RecordingInfo,
  answer: Translation,
  originalLanguage: string | null,
): NoteFields {
  const all: NoteFields = {
    summary_en: answer.summary_en,
    action_items_en: answer.action_items_en,
    original_language: originalLanguage,
  };
  if (record.file_location === "local") return all;
  return Object.fromEntries(
    Object.entries(all).filter(([, value]) => value !== null),
  ) as NoteFields;
}

interface Held {
  summary: string | null;
  actionItems: string[] | null;
}

/** Held English versions of summary and action items, with a toggle per card. */
export function useTranslation(options: {
  id: string;
  record: RecordingInfo | undefined;
  content: RecordingContent | undefined;
  summary: string | null;
  actionItems: string[];
  contentLanguage: string | null;
  onError: (text: string) => void;
}) {
  const { id, record, content, summary, actionItems } = options;
  const [held, setHeld] = useState<Held>({ summary: null, actionItems: null });
  const [showing, setShowing] = useState({ summary: false, actions: false });
  const [translating, setTranslating] = useState(false);

  const identity = `${id}\u0000${summary ?? ""}\u0000${actionItems.length}`;
  const storedEn = content?.transcript_data;
  const storedKey = JSON.stringify([
    storedEn?.summary_en ?? null,
    storedEn?.action_items_en ?? null,
  ]);
  const lastIdentity = useRef<string | null>(null);
  const arrived = content !== undefined;
  useEffect(() => {
    if (!arrived) return;
    if (lastIdentity.current !== identity) {
      lastIdentity.current = identity;
      setHeld({ summary: null, actionItems: null });
      setShowing({ summary: false, actions: false });
      return;
    }
    const summaryEn = cleanSummary(storedEn?.summary_en);
    const itemsEn = cleanActionItems(storedEn?.action_items_en);
    setHeld((current) => ({
      summary: summaryEn ?? current.summary,
      actionItems: itemsEn ?? current.actionItems,
    }));
    // Only a change of identity or of the stored English versions matters here.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [identity, storedKey, arrived]);

  const persist = async (answer: Translation) => {
    if (!record?.transcript_location) return;
    const fields = translationFields(
      record,
      answer,
      answer.original_language ?? options.contentLanguage ?? null,
    );
    try {
      await storeNotes(record, fields);
      queryClient.setQueryData<RecordingContent>(
        [queryKeys.recordingContent, id, record.file_location],
        (current) =>
          current && {
            ...current,
            transcript_data: { ...current.transcript_data, ...fields },
          },
      );
    } catch (error) {
      console.error("[recording] failed to persist translation:", error);
    }
  };

  const press = async (card: TranslateCard) => {
    if (showing[card]) {
      setShowing((current) => ({ ...current, [card]: false }));
      return;
    }
    if (held.summary === null && (held.actionItems?.length ?? 0) === 0) {
      setTranslating(true);
      try {
        const answer = await translateToEnglish(summary, actionItems);
        setHeld({
          summary: answer.summary_en,
          actionItems: answer.action_items_en,
        });
        void persist(answer);
      } catch (error) {
        options.onError(
          describeError(error, "Could not translate this recording."),
        );
        return;
      } finally {
        setTranslating(false);
      }
    }
    setShowing((current) => ({ ...current, [card]: true }));
  };

  return {
    translating,
    showingSummary: showing.summary,
    showingActions: showing.actions,
    summary: showing.summary ? held.summary : null,
    actionItems: showing.actions ? held.actionItems : null,
    press: (card: TranslateCard) => void press(card),
  };
}
