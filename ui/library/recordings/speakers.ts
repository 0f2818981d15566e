/** The distinct non-empty text speaker labels, in order of first appearance. */
export function distinctSpeakers(
  segments: readonly { speaker?: unknown }[],
): string[] {
  const seen = new Set<string>();
  for (const { speaker } of segments) {
    if (typeof speaker === "string" && speaker !== "") seen.add(speaker);
  }
  return [...seen];
}

/** Each label whose input, trimmed, is not empty and differs from it, to the input as typed. */
export function changedSpeakerMapping(
  labels: readonly string[],
  inputs: Readonly<Record<string, string>>,
): Record<string, string> {
  const mapping: Record<string, string> = {};
  for (const label of labels) {
    const input = inputs[label] ?? label;
    const trimmed = input.trim();
    if (trimmed !== "" && trimmed !== label) mapping[label] = input;
  }
  return mapping;
}
