import { useEffect, useRef, useState } from "react";
import type { RecordingInfo } from "../api/recordingTypes";
import { describeError } from "../../session/api/errorText";
import { queryClient, queryKeys } from "../../session/api/queryClient";
import { useAuthStore } from "../../session/auth/authStore";
import { RefinementCancelled, runRefinement } from "./runRefinement";

export interface ResultAlert {
  type: "success" | "error";
  title: string;
  message: string;
}

const RESET_DELAY_MS = 800;

/** Runs one refinement at a time; leaving the screen or signing out stops its polling. */
export function useRefinement(id: string) {
  const [refining, setRefining] = useState(false);
  const [phase, setPhase] = useState("");
  const [progress, setProgress] = useState(0);
  const [result, setResult] = useState<ResultAlert | null>(null);
  const controller = useRef<AbortController | null>(null);
  const mounted = useRef(true);
  const token = useAuthStore((s) => s.token);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      controller.current?.abort();
    };
  }, []);
  useEffect(() => {
    if (token === null) controller.current?.abort();
  }, [token]);

  const start = async (
    record: RecordingInfo | undefined,
    audioUrl: string | null | undefined,
    contentLanguage: string | null,
  ) => {
    if (!record || !audioUrl || refining) return;
    const abort = new AbortController();
    controller.current = abort;
    setRefining(true);
    try {
      const { summaryRegenerated } = await runRefinement({
        recording: record,
        audioUrl,
        contentLanguage,
        signal: abort.signal,
        onProgress: (next, value) => {
          if (!mounted.current) return;
          setPhase(next);
          setProgress(value);
        },
      });
      void queryClient.invalidateQueries({
        queryKey: [queryKeys.recordingContent, id],
      });
      void queryClient.invalidateQueries({
        queryKey: [queryKeys.recording, id],
      });
      if (mounted.current)
        setResult({
          type: "success",
          title: "Transcript Refined Successfully",
          message: summaryRegenerated
            ? "The transcript has been refined, and the summary and action items were regenerated from it."
            : "The transcript has been refined and is now available.",
        });
    } catch (error) {
      if (error instanceof RefinementCancelled || abort.signal.aborted) return;
      if (mounted.current)
        setResult({
          type: "error",
          title: "Refinement Failed",
          message: describeError(
            error,
            "Could not refine transcript. Please try again.",
          ),
        });
    } finally {
      setTimeout(() => {
        if (!mounted.current) return;
        setRefining(false);
        setPhase("");
        setProgress(0);
      }, RESET_DELAY_MS);
    }
  };

  return {
    refining,
    phase,
    progress,
    result,
    closeResult: () => setResult(null),
    start: (...args: Parameters<typeof start>) => void start(...args),
  };
}
