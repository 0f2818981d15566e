import { describe, expect, it } from "vitest";
import { jobStatusProgress, refinePhaseLabel } from "./refinePhase";

describe("refinement phases", () => {
  it.each([
    ["uploading", "Uploading audio file..."],
    ["queued", "Waiting for the server..."],
    ["diarizing", "Analyzing voices & speakers..."],
    ["summarizing", "Rewriting summary & action items..."],
    ["translating", "Translating summary & action items..."],
    ["saving", "Saving refined transcript..."],
    ["complete", "Done!"],
    ["warming-up", "Working..."],
    ["", "Working..."],
  ])("%s reads %s", (phase, label) => {
    expect(refinePhaseLabel(phase)).toBe(label);
  });

  it.each([
    ["diarizing", 55],
    ["summarizing", 70],
    ["translating", 85],
    ["queued", 50],
    ["something else", 50],
  ])("job status %s shows %d %%", (status, progress) => {
    expect(jobStatusProgress(status)).toBe(progress);
  });
});
