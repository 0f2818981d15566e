import { apiClient, madeFor } from "../../session/api/apiClient";
import type { BoundSession } from "../../session/api/boundSession";
import { unwrapEnvelope } from "../../session/api/envelope";
import type { TranscriptSegment } from "../model/transcript";

// The assistant calls: JSON POSTs through the service client, no time-out, never retried.

export interface SummaryResult {
  summary?: string | null;
  action_items?: string[] | null;
}

export interface ChatMessage {
  role: "user" | "assistant";
  content: string;
}

async function post<T>(
  path: string,
  body: Record<string, unknown>,
  bound?: BoundSession,
): Promise<T> {
  return unwrapEnvelope<T>(
    (await apiClient.post(path, body, ...madeFor(bound))).data,
  );
}

function textBody(
  transcriptText: string,
  language?: string,
): Record<string, unknown> {
  const body: Record<string, unknown> = { transcript_text: transcriptText };
  if (language) body.language = language;
  return body;
}

export function generateSummary(
  transcriptText: string,
  language?: string,
  bound?: BoundSession,
): Promise<SummaryResult> {
  return post(
    "/agent/generate-summary",
    textBody(transcriptText, language),
    bound,
  );
}

export async function generateActionItems(
  transcriptText: string,
  language?: string,
): Promise<string[] | null | undefined> {
  const answer = await post<SummaryResult | null>(
    "/agent/generate-action-items",
    textBody(transcriptText, language),
  );
  return answer?.action_items;
}

export async function createVectorDb(
  fileName: string,
  segments: readonly TranscriptSegment[],
): Promise<string> {
  const answer = await post<{ collection_name: string }>(
    "/agent/create-vector-db",
    {
      file_name: fileName,
      transcript_data: segments.map((segment) => ({
        text: segment.text,
        start_time: typeof segment.start === "number" ? segment.start : null,
        end_time: typeof segment.end === "number" ? segment.end : null,
        speaker: segment.speaker === "" ? null : (segment.speaker ?? null),
      })),
    },
  );
  return answer.collection_name;
}

export interface AgentChatRequest {
  query: string;
  collectionName?: string;
  history?: ChatMessage[];
}

export async function agentChat(request: AgentChatRequest): Promise<string> {
  const useRag = Boolean(request.collectionName);
  const body: Record<string, unknown> = { query: request.query };
  if (useRag) body.collection_name = request.collectionName;
  body.conversation_history = request.history ?? [];
  body.use_rag = useRag;
  const answer = await post<{ answer: string }>("/agent/chat", body);
  return answer.answer;
}
