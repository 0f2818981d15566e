import { describe, expect, it } from "vitest";
import type { RecordingStatePayload } from "../../common/windows/windowLabels";
import { recordingStatePublisher } from "./recordingSync";

describe("recording state sent to the other windows", () => {
  it("goes out on the first change and whenever status or seconds change, not on other ticks", () => {
    const sent: RecordingStatePayload[] = [];
    const publish = recordingStatePublisher((p) => sent.push(p));
    const changes: RecordingStatePayload[] = [
      { status: "connecting", durationSeconds: 0 },
      { status: "recording", durationSeconds: 0 },
      // Twelve level ticks in the first second change nothing the widget shows.
      ...Array(12).fill({ status: "recording", durationSeconds: 0 }),
      { status: "recording", durationSeconds: 1 },
      { status: "recording", durationSeconds: 1 },
      { status: "paused", durationSeconds: 1 },
      { status: "recording", durationSeconds: 1 },
    ];
    for (const change of changes) publish({ ...change });
    expect(sent).toEqual([
      { status: "connecting", durationSeconds: 0 },
      { status: "recording", durationSeconds: 0 },
      { status: "recording", durationSeconds: 1 },
      { status: "paused", durationSeconds: 1 },
      { status: "recording", durationSeconds: 1 },
    ]);
  });
});
