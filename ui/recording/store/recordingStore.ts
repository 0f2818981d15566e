import { create } from "zustand";
import type {
  RecordingStatus,
  SaveFailure,
  SessionAttachment,
  TranscriptSegment,
} from "./recordingTypes";

/** The level meter keeps this many values, newest last. */
export const AUDIO_LEVEL_HISTORY = 200;

export interface RecordingFields {
  status: RecordingStatus;
  finalText: string;
  interimText: string;
  segments: TranscriptSegment[];
  error: string | null;
  micBlocked: boolean;
  durationSeconds: number;
  previewUrl: string | null;
  audioLevels: number[];
  sessionAttachments: SessionAttachment[];
  transcriptNotice: string | null;
  saveFailure: SaveFailure | null;
  processingMessage: string | null;
}

export interface RecordingActions {
  setStatus: (status: RecordingStatus) => void;
  appendFinal: (text: string, segment?: TranscriptSegment) => void;
  replaceSegments: (segments: TranscriptSegment[]) => void;
  setInterim: (text: string) => void;
  setError: (error: string | null, micBlocked?: boolean) => void;
  setDuration: (seconds: number) => void;
  setPreviewUrl: (url: string | null) => void;
  pushAudioLevel: (level: number) => void;
  addSessionAttachment: (attachment: SessionAttachment) => void;
  removeSessionAttachment: (id: string) => void;
  clearSessionAttachments: () => void;
  setTranscriptNotice: (notice: string | null) => void;
  setSaveFailure: (failure: SaveFailure | null) => void;
  setProcessingMessage: (message: string | null) => void;
  reset: () => void;
}

export type RecordingState = RecordingFields & RecordingActions;

function initialFields(): Omit<RecordingFields, "saveFailure"> {
  return {
    status: "idle",
    finalText: "",
    interimText: "",
    segments: [],
    error: null,
    micBlocked: false,
    durationSeconds: 0,
    previewUrl: null,
    audioLevels: [],
    sessionAttachments: [],
    transcriptNotice: null,
    processingMessage: null,
  };
}

function releaseAll(attachments: readonly SessionAttachment[]): void {
  for (const a of attachments) URL.revokeObjectURL(a.previewUrl);
}

/** Everything the pages show about the current recording; the recorder writes it. */
export const useRecordingStore = create<RecordingState>((set, get) => ({
  ...initialFields(),
  saveFailure: null,

  setStatus: (status) => set({ status }),

  appendFinal: (text, segment) =>
    set((s) => ({
      finalText: s.finalText === "" ? text : `${s.finalText} ${text}`,
      interimText: "",
      segments: segment ? [...s.segments, segment] : s.segments,
    })),

  replaceSegments: (segments) =>
    set({
      segments,
      finalText: segments.map((s) => s.text).join(" "),
      interimText: "",
    }),

  setInterim: (interimText) => set({ interimText }),

  setError: (error, micBlocked = false) => set({ error, micBlocked }),

  setDuration: (durationSeconds) => set({ durationSeconds }),

  setPreviewUrl: (previewUrl) => set({ previewUrl }),

  pushAudioLevel: (level) =>
    set((s) => {
      const levels = [...s.audioLevels, level];
      return {
        audioLevels:
          levels.length > AUDIO_LEVEL_HISTORY
            ? levels.slice(levels.length - AUDIO_LEVEL_HISTORY)
            : levels,
      };
    }),

  addSessionAttachment: (attachment) =>
    set((s) => ({ sessionAttachments: [...s.sessionAttachments, attachment] })),

  removeSessionAttachment: (id) => {
    const found = get().sessionAttachments.find((a) => a.id === id);
    if (found) URL.revokeObjectURL(found.previewUrl);
    set((s) => ({
      sessionAttachments: s.sessionAttachments.filter((a) => a.id !== id),
    }));
  },

  clearSessionAttachments: () => {
    releaseAll(get().sessionAttachments);
    set({ sessionAttachments: [] });
  },

  setTranscriptNotice: (transcriptNotice) => set({ transcriptNotice }),

  setSaveFailure: (saveFailure) => set({ saveFailure }),

  setProcessingMessage: (processingMessage) => set({ processingMessage }),

  reset: () => {
    releaseAll(get().sessionAttachments);
    set(initialFields());
  },
}));
