// A deterministic stand-in for the service's assistant: everything it answers is taken from the
// transcript text itself, so tests can predict it.

const ACTION_PATTERN =
  /\b(will|should|need to|needs to|must|let's|todo|to do|action)\b/i;

/** The transcript's lines without their "<speaker>: " prefix, empty lines dropped. */
export function spokenLines(transcriptText: string): string[] {
  return transcriptText
    .split("\n")
    .map((line) => line.replace(/^[^:\n]{1,40}:\s+/, "").trim())
    .filter((line) => line !== "");
}

/** The first three lines as a markdown list under a heading. */
export function extractiveSummary(transcriptText: string): string {
  const lines = spokenLines(transcriptText).slice(0, 3);
  return lines.length === 0
    ? ""
    : `## Summary\n\n${lines.map((l) => `- ${l}`).join("\n")}`;
}

/** Every line that sounds like a commitment. */
export function extractiveActionItems(transcriptText: string): string[] {
  return spokenLines(transcriptText).filter((line) =>
    ACTION_PATTERN.test(line),
  );
}

function words(text: string): Set<string> {
  return new Set(text.toLowerCase().match(/[a-z0-9']+/g) ?? []);
}

/** The line sharing the most words with the question (the first of equals). */
export function bestMatchingLine(
  lines: readonly string[],
  question: string,
): string | null {
  const wanted = words(question);
  let best: string | null = null;
  let bestScore = 0;
  for (const line of lines) {
    let score = 0;
    for (const word of words(line)) if (wanted.has(word)) score += 1;
    if (score > bestScore) {
      best = line;
      bestScore = score;
    }
  }
  return best;
}
