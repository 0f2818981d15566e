import { describe, expect, it } from "vitest";
import type { RecordingInfo } from "../../recordings/model/recordingTypes";
import type { RecordingContent } from "../../recordings/model/transcript";
import {
  contentLanguageOf,
  deriveDetail,
  needsTranslation,
} from "./detailDerived";

const record: RecordingInfo = { id: 1, file_name: "R", language: "german" };
const content = (
  fields: Partial<RecordingContent["transcript_data"]>,
): RecordingContent => ({
  audio_url: null,
  transcript_data: {
    segments: [],
    summary: null,
    action_items: null,
    ...fields,
  },
});

describe("detail values", () => {
  it.each([
    ["EN ", false],
    ["english", false],
    ["English", false],
    ["french", true],
    ["", false],
    [null, false],
  ])("language %j needs translation: %s", (language, expected) => {
    expect(needsTranslation(language)).toBe(expected);
  });

  it("reads the content language from the content, then the record", () => {
    expect(
      contentLanguageOf(content({ original_language: "spanish" }), record),
    ).toBe("spanish");
    expect(
      contentLanguageOf(content({}), {
        ...record,
        original_language: "italian",
      }),
    ).toBe("italian");
    expect(contentLanguageOf(content({}), record)).toBe("german");
  });

  it.each<[string, Partial<RecordingContent["transcript_data"]>, boolean]>([
    [
      "two speakers",
      {
        segments: [
          [0, 1, "A", "x"],
          [1, 2, "B", "y"],
        ],
      },
      true,
    ],
    [
      "one speaker",
      {
        segments: [
          [0, 1, "A", "x"],
          [1, 2, "A", "y"],
        ],
      },
      false,
    ],
    ["the local flag", { isRefined: true }, true],
    ["the service flag", { is_refined: true }, true],
  ])("%s counts as refined: %s", (_name, fields, refined) => {
    expect(deriveDetail(content(fields), record).refined).toBe(refined);
  });

  it("cleans placeholders and marks none found", () => {
    const values = deriveDetail(
      content({
        summary: "Real",
        action_items: ["  ", 3 as unknown as string],
      }),
      record,
    );
    expect(values).toMatchObject({
      summary: "Real",
      actionItems: [],
      noneFound: true,
    });
    expect(
      deriveDetail(content({ summary: "No summary available" }), record)
        .summary,
    ).toBeNull();
  });
});
