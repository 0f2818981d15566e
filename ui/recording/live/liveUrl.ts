import { STREAMING_URL } from "../../session/buildConfig";

export const LIVE_PATH = "/v1/listen";

/** The socket URL for one live language code; the key never goes here. */
export function liveTranscriptionUrl(
  languageCode: string,
  endpoint: string = STREAMING_URL,
): string {
  const base = new URL(endpoint);
  const query = new URLSearchParams([
    ["model", "nova-3"],
    ["language", languageCode],
    ["punctuate", "true"],
    ["smart_format", "true"],
    ["interim_results", "true"],
    ["vad_events", "false"],
    ["endpointing", "10"],
    ["encoding", "linear16"],
    ["sample_rate", "16000"],
    ["channels", "1"],
  ]);
  return `${base.protocol}//${base.host}${LIVE_PATH}?${query.toString()}`;
}

/** The key travels as the second subprotocol, after "bearer". */
export function liveSubprotocols(key: string): string[] {
  return ["bearer", key];
}

/** The codes one connection tries, in order. */
export function languageCodesToTry(code: string): string[] {
  return code === "multi" || code.startsWith("en") ? [code] : [code, "multi"];
}
