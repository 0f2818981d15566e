import { API_BASE_URL, apiClient } from "../../session/api/apiClient";
import { isRecord } from "../../session/api/apiErrorBody";
import { unwrapEnvelope } from "../../session/api/envelope";
import { bearerHeaders, shellFetch } from "../../session/api/shellFetch";
import { invalidateStats } from "../../recordings/api/cache";
import { isUsableShareToken } from "./shareToken";

export const SHARE_LINK_HOURS = 24;

export interface ShareLink {
  share_url?: string | null;
  deeplink_url?: string | null;
  is_public?: boolean;
  allowed_emails?: string[] | null;
  [field: string]: unknown;
}

/** The address a link is shown as. */
export function shareLinkAddress(
  link: ShareLink | null | undefined,
): string | null {
  return link?.share_url || link?.deeplink_url || null;
}

export async function createShareLink(
  recordingId: string | number,
  allowedEmails: readonly string[],
  regenerate: boolean,
): Promise<ShareLink> {
  const body: Record<string, unknown> = {
    recording_id: recordingId,
    expires_in_hours: SHARE_LINK_HOURS,
  };
  if (allowedEmails.length > 0) body.allowed_emails = [...allowedEmails];
  if (regenerate) body.regenerate = true;
  const response = await apiClient.post("/sharing/generate", body);
  const link = unwrapEnvelope<ShareLink>(response.data);
  invalidateStats();
  return link;
}

export async function fetchRecordingShare(
  recordingId: string | number,
): Promise<ShareLink | null> {
  const response = await apiClient.get(
    `/sharing/recording/${encodeURIComponent(String(recordingId))}`,
  );
  const link: unknown = unwrapEnvelope(response.data);
  return isRecord(link) ? (link as ShareLink) : null;
}

export const UNUSABLE_SHARE_LINK_TEXT =
  "This share link is invalid or has expired.";

/** The shared recording of a token; a token that would step out of its path is never sent. */
export async function fetchSharedRecording(token: string): Promise<unknown> {
  if (!isUsableShareToken(token)) throw new Error(UNUSABLE_SHARE_LINK_TEXT);
  const response = await apiClient.get(
    `/sharing/view/${encodeURIComponent(token)}`,
  );
  return unwrapEnvelope(response.data);
}

export interface UploadAndShareInput {
  recordingId: string | number;
  audio: Uint8Array;
  audioFileName: string;
  /** The audio's own type (a local MP3 or M4A import keeps it). */
  audioContentType: string;
  title: string;
  durationSeconds: number;
  segments?: readonly unknown[] | null;
  summary?: string | null;
  actionItems?: readonly string[] | null;
  allowedEmails: readonly string[];
  regenerate: boolean;
}

export function uploadAndShareForm(input: UploadAndShareInput): FormData {
  const form = new FormData();
  form.append(
    "recording_file",
    new Blob([input.audio as Uint8Array<ArrayBuffer>], {
      type: input.audioContentType,
    }),
    input.audioFileName,
  );
  const transcript: Record<string, unknown> = {};
  if (Array.isArray(input.segments) && input.segments.length > 0)
    transcript.segments = input.segments;
  if (typeof input.summary === "string" && input.summary.trim() !== "")
    transcript.summary = input.summary.trim();
  if (Array.isArray(input.actionItems) && input.actionItems.length > 0)
    transcript.action_items = input.actionItems;
  if (Object.keys(transcript).length > 0)
    form.append("transcript_text", JSON.stringify(transcript));
  form.append("title", input.title);
  form.append("duration", String(input.durationSeconds));
  form.append("expires_in_hours", String(SHARE_LINK_HOURS));
  form.append("recording_id", String(input.recordingId));
  if (input.regenerate) form.append("regenerate", "true");
  for (const email of input.allowedEmails) form.append("allowed_emails", email);
  return form;
}

/** Uploads a recording kept on this computer together with its share request. */
export async function uploadAndShareRecording(
  input: UploadAndShareInput,
): Promise<ShareLink> {
  const response = await shellFetch(
    `${API_BASE_URL}/sharing/upload-and-share`,
    {
      method: "POST",
      headers: bearerHeaders(),
      body: uploadAndShareForm(input),
    },
  );
  let body: unknown = null;
  try {
    body = JSON.parse(await response.text()) as unknown;
  } catch {
    body = null;
  }
  if (response.status < 200 || response.status > 299) {
    const message =
      isRecord(body) && typeof body.message === "string" ? body.message : "";
    throw new Error(message || "Failed to upload and share the recording.");
  }
  invalidateStats();
  return unwrapEnvelope<ShareLink>(body ?? {});
}

/** A file name for the shared audio: letters and digits kept, the rest "_", and the audio's extension. */
export function sharedAudioFileName(
  fileName: string,
  extension = "wav",
): string {
  const stem = fileName.replace(/[^A-Za-z0-9]/g, "_");
  return `${stem || "recording"}.${extension}`;
}

export type CloudTargetId = "onedrive" | "google" | "s3";

export interface CloudTarget {
  id: CloudTargetId;
  name: string;
  connected: boolean;
}
