import type { RecordingInfo } from "../../recordings/model/recordingTypes";
import {
  IDLE_REFINEMENT,
  closeRefinementResult,
  startRefinement,
  useRefinementRuns,
} from "./refinementRuns";
import type { RefineAudio } from "./runRefinement";

export type { ResultAlert } from "./refinementRuns";

/**
 * The detail screen's view of its recording's refinement. The run itself is not the screen's: it
 * goes on when the screen is left, and its result shows when the user comes back.
 */
export function useRefinement(id: string) {
  const view = useRefinementRuns((s) => s.views[id]) ?? IDLE_REFINEMENT;
  return {
    ...view,
    closeResult: () => closeRefinementResult(id),
    start: (
      record: RecordingInfo | undefined,
      audio: RefineAudio | null,
      contentLanguage: string | null,
    ) => {
      if (!record || !audio || view.refining) return;
      void startRefinement(record, audio, contentLanguage);
    },
  };
}
