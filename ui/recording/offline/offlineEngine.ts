import { invoke } from "../../native/invoke";
import type { TranscriptSegment } from "../store/recordingTypes";

export const OFFLINE_PROMPT = "This is a work meeting transcript.";

/** The page's form of the engine's answer; segment times from the start of the recording. */
export interface OfflineTranscription {
  text: string;
  segments: Required<TranscriptSegment>[];
  durationSeconds: number;
}

interface EngineTranscript {
  text: string;
  segments: { start: number; end: number; text: string }[];
  duration_seconds: number;
}

export interface TranscribeOptions {
  offsetSeconds?: number;
  prompt?: string;
}

function engineError(error: unknown): Error {
  return error instanceof Error ? error : new Error(String(error));
}

/** Two decimals, halves up. */
export function roundTime(seconds: number): number {
  return Math.round(seconds * 100) / 100;
}

/** Loads the on-device model; resolves once it is ready. */
export async function warmupOfflineModel(): Promise<void> {
  try {
    await invoke("offline_whisper_warmup");
  } catch (error) {
    throw engineError(error);
  }
}

/** Transcribes WAV bytes on the device (English); times are moved by `offsetSeconds`. */
export async function transcribeOffline(
  wav: Uint8Array,
  { offsetSeconds = 0, prompt = "" }: TranscribeOptions = {},
): Promise<OfflineTranscription> {
  const headers: Record<string, string> = { "x-language": "en" };
  if (prompt !== "") headers["x-prompt"] = prompt;
  let answer: EngineTranscript;
  try {
    answer = await invoke<EngineTranscript>("offline_whisper_transcribe", wav, {
      headers,
    });
  } catch (error) {
    throw engineError(error);
  }
  return {
    text: answer.text,
    segments: answer.segments.map((s) => ({
      text: s.text,
      start: roundTime(s.start + offsetSeconds),
      end: roundTime(s.end + offsetSeconds),
    })),
    durationSeconds: answer.duration_seconds,
  };
}
