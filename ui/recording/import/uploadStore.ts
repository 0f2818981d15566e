import { create } from "zustand";
import { registerSignOutReset } from "../../session/auth/signOutResets";
import type { TranscriptSegment } from "../../library/api/transcript";

export type UploadPhase =
  | "idle"
  | "reading"
  | "uploading"
  | "transcribing"
  | "ready"
  | "saving"
  | "error";

export interface UploadFields {
  phase: UploadPhase;
  progress: number | null;
  fileName: string | null;
  filePath: string | null;
  jobId: string | null;
  /** The recording id of this import's first save attempt, kept so a retry reuses its folder. */
  recordingId: string | null;
  durationSeconds: number;
  transcript: TranscriptSegment[];
  rawTranscript: unknown[];
  error: string | null;
}

interface UploadState extends UploadFields {
  set: (fields: Partial<UploadFields>) => void;
  reset: () => void;
}

export const INITIAL_UPLOAD: UploadFields = {
  phase: "idle",
  progress: null,
  fileName: null,
  filePath: null,
  jobId: null,
  recordingId: null,
  durationSeconds: 0,
  transcript: [],
  rawTranscript: [],
  error: null,
};

export const useUploadStore = create<UploadState>((set) => ({
  ...INITIAL_UPLOAD,
  set: (fields) => set(fields),
  reset: () => set({ ...INITIAL_UPLOAD }),
}));

registerSignOutReset("upload", () => useUploadStore.getState().reset());

export function isUploadBusy(phase: UploadPhase): boolean {
  return (
    phase === "reading" || phase === "uploading" || phase === "transcribing"
  );
}
