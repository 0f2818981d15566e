import { apiClient, madeFor } from "../../session/api/apiClient";
import type { BoundSession } from "../../session/api/boundSession";
import { updateLocalTranscript } from "../local/localTranscript";
import { generateSummary } from "./agentApi";
import { transcriptToText, type TranscriptSegment } from "../model/transcript";

export interface AutoSummarizeRequest {
  recordingId: string;
  segments: readonly TranscriptSegment[];
  language?: string;
  /** "transcript.json" of a recording kept on this computer: the result is merged there. */
  localTranscriptPath?: string;
  /** The session the recording was saved for: its transcript goes to no other. */
  session?: BoundSession;
}

/** Asks for a summary and action items after a save and stores them; never throws. */
export async function autoSummarize(
  request: AutoSummarizeRequest,
): Promise<void> {
  const text = transcriptToText(request.segments).trim();
  if (!text) return;
  try {
    const answer = await generateSummary(
      text,
      request.language || "english",
      request.session,
    );
    const summary = answer?.summary;
    const items = answer?.action_items;
    const hasSummary = typeof summary === "string" && summary !== "";
    const hasItems = Array.isArray(items) && items.length > 0;
    if (!hasSummary && !hasItems) return;
    if (request.localTranscriptPath) {
      await updateLocalTranscript(request.localTranscriptPath, {
        summary: summary ?? null,
        action_items: items ?? null,
      });
      return;
    }
    const body: Record<string, unknown> = {
      transcript_location: "",
      recording_id: request.recordingId,
    };
    if (hasSummary) body.summary = summary;
    if (Array.isArray(items)) body.action_items = items;
    await apiClient.post(
      "/database/update/transcript-content",
      body,
      ...madeFor(request.session),
    );
  } catch (error) {
    console.error("[auto-summary] failed (non-fatal):", error);
  }
}
