import { apiClient } from "../../session/api/apiClient";
import { unwrapEnvelope } from "../../session/api/envelope";

/** A short-lived key of the streaming service; never stored, logged or shown. */
export interface LiveTranscriptionToken {
  key: string;
}

export async function requestLiveToken(): Promise<LiveTranscriptionToken> {
  const response = await apiClient.get("/deepgram/token");
  const data = unwrapEnvelope<LiveTranscriptionToken>(response.data);
  if (!data || typeof data.key !== "string" || data.key === "") {
    throw new Error("The service answered without a live transcription key.");
  }
  return { key: data.key };
}

/** Tells the service about the session; any failure answers null. */
export async function registerLiveSession(meetingId: string): Promise<unknown> {
  try {
    const response = await apiClient.post("/deepgram/session", {
      meeting_id: meetingId,
    });
    return unwrapEnvelope<unknown>(response.data) ?? null;
  } catch {
    return null;
  }
}
