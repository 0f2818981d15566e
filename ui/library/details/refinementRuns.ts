import { create } from "zustand";
import type { RecordingInfo } from "../../recordings/model/recordingTypes";
import { describeError } from "../../session/api/errorText";
import { queryClient, queryKeys } from "../../session/api/queryClient";
import { useAuthStore } from "../../session/auth/authStore";
import {
  RefinementCancelled,
  runRefinement,
  type RefineAudio,
} from "./runRefinement";

export interface ResultAlert {
  type: "success" | "error";
  title: string;
  message: string;
}

export interface RefinementView {
  refining: boolean;
  phase: string;
  progress: number;
  result: ResultAlert | null;
}

export const IDLE_REFINEMENT: RefinementView = {
  refining: false,
  phase: "",
  progress: 0,
  result: null,
};

export const RESET_DELAY_MS = 800;

interface Runs {
  /** By recording id: the run in progress or its result not yet seen. */
  views: Record<string, RefinementView>;
}

/**
 * Refinements by recording, kept outside the detail screen: a run the user walks away from still
 * stores the rewritten transcript and acknowledges the job, and its result waits for the screen.
 * Only a sign-out or the recording's deletion stops a run.
 */
export const useRefinementRuns = create<Runs>(() => ({ views: {} }));

const controllers = new Map<string, AbortController>();

function patch(id: string, change: Partial<RefinementView>): void {
  useRefinementRuns.setState((state) => ({
    views: {
      ...state.views,
      [id]: { ...(state.views[id] ?? IDLE_REFINEMENT), ...change },
    },
  }));
}

function drop(id: string): void {
  useRefinementRuns.setState((state) => {
    const { [id]: _gone, ...rest } = state.views;
    return { views: rest };
  });
}

function settle(id: string, abort: AbortController): void {
  setTimeout(() => {
    if (controllers.get(id) !== abort) return;
    controllers.delete(id);
    const view = useRefinementRuns.getState().views[id];
    if (!view) return;
    if (view.result) patch(id, { refining: false, phase: "", progress: 0 });
    else drop(id);
  }, RESET_DELAY_MS);
}

/** Starts a refinement of the recording unless one runs for it already. */
export async function startRefinement(
  record: RecordingInfo,
  audio: RefineAudio,
  contentLanguage: string | null,
): Promise<void> {
  const id = String(record.id);
  if (controllers.has(id)) return;
  const abort = new AbortController();
  controllers.set(id, abort);
  patch(id, { refining: true, result: null });
  const current = () => controllers.get(id) === abort && !abort.signal.aborted;
  try {
    const { summaryRegenerated } = await runRefinement({
      recording: record,
      audio,
      contentLanguage,
      signal: abort.signal,
      onProgress: (phase, progress) => {
        if (current()) patch(id, { phase, progress });
      },
    });
    void queryClient.invalidateQueries({
      queryKey: [queryKeys.recordingContent, id],
    });
    void queryClient.invalidateQueries({ queryKey: [queryKeys.recording, id] });
    if (current())
      patch(id, {
        result: {
          type: "success",
          title: "Transcript Refined Successfully",
          message: summaryRegenerated
            ? "The transcript has been refined, and the summary and action items were regenerated from it."
            : "The transcript has been refined and is now available.",
        },
      });
  } catch (error) {
    if (error instanceof RefinementCancelled || !current()) return;
    patch(id, {
      result: {
        type: "error",
        title: "Refinement Failed",
        message: describeError(
          error,
          "Could not refine transcript. Please try again.",
        ),
      },
    });
  } finally {
    settle(id, abort);
  }
}

/** Stops the recording's refinement (its recording was deleted) and forgets its result. */
export function cancelRefinement(id: string): void {
  controllers.get(id)?.abort();
  controllers.delete(id);
  drop(id);
}

/** The result alert was closed: it is not shown again. */
export function closeRefinementResult(id: string): void {
  if (controllers.has(id)) patch(id, { result: null });
  else drop(id);
}

// A sign-out stops every run: nothing more is stored or acknowledged for the user who left.
useAuthStore.subscribe((state, previous) => {
  if (state.token !== null || previous.token === null) return;
  for (const id of [...controllers.keys()]) cancelRefinement(id);
  useRefinementRuns.setState({ views: {} });
});
