/** The service's record of one recording. */
export interface RecordingInfo {
  id: string | number;
  file_name: string;
  file_tags?: string[] | string | null;
  created_at?: string;
  duration?: number;
  /** "local" for a recording kept on the computer that saved it; anything else is cloud storage. */
  file_location?: string | null;
  file_url?: string | null;
  transcript_location?: string | null;
  recording_type?: string | null;
  language?: string | null;
  original_language?: string | null;
  is_audio_file_deleted?: boolean;
  source?: string | null;
  source_platform?: string | null;
  google_drive_file_id?: string | null;
  onedrive_file_id?: string | null;
  upload_locations?: UploadLocation[] | null;
  target_cloud_provider?: string | null;
  /** Only on rows built from a pending-sync entry. */
  pending_sync?: boolean;
  /** Only on rows the recordings list marks as kept on another computer. */
  is_on_other_device?: boolean;
}

export interface UploadLocation {
  storage_type: string;
  file_type: string;
  file_id: string | number | null;
}

export interface Pagination {
  current_page: number;
  has_next: boolean;
  total_items: number;
  [field: string]: unknown;
}

export interface RecordingsPage {
  items: RecordingInfo[];
  pagination: Pagination;
}

export interface RecordingStats {
  monthly_recordings_count: number;
  recording_time: number;
  storage_used_bytes: number;
  storage_limit_bytes: number;
  storage_warning_level: number | null;
  is_storage_full: boolean;
}

export interface Attachment {
  id: string | number;
  file_name: string;
  content_type: string;
  url: string;
  timestamp_sec: number;
}

/** The size limit of one attachment (2 MiB). */
export const ATTACHMENT_MAX_BYTES = 2_097_152;

/** Existing speaker label to its new label, holding only the labels that change. */
export type SpeakerMapping = Record<string, string>;

/** A record's tags as a list: a ";"-joined text is split and empty pieces dropped. */
export function recordingTags(
  recording: Pick<RecordingInfo, "file_tags">,
): string[] {
  const tags = recording.file_tags;
  if (Array.isArray(tags)) return tags.filter((tag) => tag !== "");
  if (typeof tags === "string")
    return tags.split(";").filter((tag) => tag !== "");
  return [];
}
