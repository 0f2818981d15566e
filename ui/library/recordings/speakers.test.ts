import { describe, expect, it } from "vitest";
import { changedSpeakerMapping, distinctSpeakers } from "./speakers";

describe("speakers", () => {
  it("keeps distinct non-empty text labels in order of appearance", () => {
    expect(
      distinctSpeakers([
        { speaker: "B" },
        { speaker: "A" },
        { speaker: "" },
        { speaker: 3 },
        { speaker: null },
        {},
        { speaker: "B" },
      ]),
    ).toEqual(["B", "A"]);
  });

  it.each<[Record<string, string>, Record<string, string>]>([
    [{ A: "  Ana  " }, { A: "  Ana  " }],
    [{ A: " A " }, {}],
    [{ A: "   " }, {}],
    [{ A: "Ana", B: "B" }, { A: "Ana" }],
    [{}, {}],
  ])("inputs %j map to %j", (inputs, mapping) => {
    expect(changedSpeakerMapping(["A", "B"], inputs)).toEqual(mapping);
  });
});
