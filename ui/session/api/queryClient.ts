import { QueryClient } from "@tanstack/react-query";

// The cache's own defaults are the program's rules: reads retried 3 times (1 s, 2 s, 4 s), answers
// stale at once and re-read on focus and reconnect, unused answers dropped after 5 minutes.
export const queryClient = new QueryClient();

/** First elements of the cache keys; the further elements identify the entry. */
export const queryKeys = {
  recordings: "recordings",
  recording: "recording",
  recordingContent: "recording-content",
  recordingLocalAvailable: "recording-local-available",
  attachments: "attachments",
  sharedRecording: "shared-recording",
  stats: "stats",
  recordingPolicy: "recording-policy",
  actionItemsList: "action-items-list",
  actionItemCount: "action-item-count",
  organizationDirectory: "organization-directory",
} as const;

/** Keys whose reads are not retried: their screens show the error at once. */
export const NO_RETRY_QUERY_KEYS: readonly string[] = [
  queryKeys.recordingContent,
  queryKeys.attachments,
  queryKeys.sharedRecording,
];

// Defaults registered by key prefix apply to every read whose key starts with it, whichever screen
// makes the read.
for (const key of NO_RETRY_QUERY_KEYS)
  queryClient.setQueryDefaults([key], { retry: false });
