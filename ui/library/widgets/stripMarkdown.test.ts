import { describe, expect, it } from "vitest";
import { stripMarkdown } from "./stripMarkdown";

describe("stripMarkdown", () => {
  it.each([
    ["## Heading", "Heading"],
    ["**bold** and __under__", "bold and under"],
    ["in_word*marks`code`", "inwordmarkscode"],
    ["> quoted ~~struck~~", "quoted struck"],
    ["  plain text  ", "plain text"],
    ["- list item | a: b.", "- list item | a: b."],
    ["#*_`>~", ""],
  ])("%j -> %j", (input, expected) => {
    expect(stripMarkdown(input)).toBe(expected);
  });
});
