import { create } from "zustand";
import { registerSignOutReset } from "../../session/auth/signOutResets";
import type { TranscriptSegment } from "../../recordings/model/transcript";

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

/** The file the user picked for an import, held with the import so its view outlives a screen. */
export interface PickedImportFile {
  path: string;
  name: string;
  /** Bytes, or null when the shell could not tell. */
  size: number | null;
}

interface PickedImportState {
  picked: PickedImportFile | null;
  setPicked: (picked: PickedImportFile | null) => void;
}

/**
 * Which file the import dialogs are about. It lives beside the import rather than in the
 * trigger's component, so that leaving Home while an import runs and coming back finds its
 * dialog, progress and Cancel (or its save dialog) again.
 */
export const usePickedImportStore = create<PickedImportState>((set) => ({
  picked: null,
  setPicked: (picked) => set({ picked }),
}));

registerSignOutReset("upload", () => {
  useUploadStore.getState().reset();
  usePickedImportStore.getState().setPicked(null);
});

export function isUploadBusy(phase: UploadPhase): boolean {
  return (
    phase === "reading" || phase === "uploading" || phase === "transcribing"
  );
}
