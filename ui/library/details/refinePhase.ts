// What the refinement banner says and how far along it is.

export type RefinePhase =
  "" | "uploading" | "queued" | "saving" | "complete" | (string & {});

const PHASE_LABELS: Record<string, string> = {
  uploading: "Uploading audio file...",
  queued: "Waiting for the server...",
  diarizing: "Analyzing voices & speakers...",
  summarizing: "Rewriting summary & action items...",
  translating: "Translating summary & action items...",
  saving: "Saving refined transcript...",
  complete: "Done!",
};

export function refinePhaseLabel(phase: string): string {
  return PHASE_LABELS[phase] ?? "Working...";
}

/** Progress shown while the service's job reports `status`. */
export function jobStatusProgress(status: string): number {
  switch (status) {
    case "diarizing":
      return 55;
    case "summarizing":
      return 70;
    case "translating":
      return 85;
    default:
      return 50;
  }
}

export const REFINE_PHASE_PROGRESS = {
  uploading: 20,
  queued: 45,
  saving: 95,
  complete: 100,
} as const;
