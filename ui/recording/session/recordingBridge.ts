import type { RecordingStatus } from "../../common/windows/recordingStatus";

/** The window's recording store, as far as the bridge and the widget use it. */
export interface BridgeStore {
  getState(): {
    status: RecordingStatus;
    durationSeconds: number;
    setStatus(status: RecordingStatus): void;
    setDuration(seconds: number): void;
  };
  subscribe(listener: () => void): () => void;
}

/** The main window's recorder, as far as the bridge and the quit flow drive it. */
export interface BridgeRecorder {
  start(): Promise<void>;
  pause(): void;
  resume(): Promise<void>;
  stopAndAutoSave(): Promise<void>;
  discard(): Promise<void>;
  saveForExit(): Promise<void>;
}

export interface RecordingBridgeParts {
  store: BridgeStore;
  recorder: BridgeRecorder;
  /** Resolves once every recording write to disk that has begun is done. */
  diskWritesSettled(): Promise<void>;
}

let parts: RecordingBridgeParts | null = null;

/** Wired in by the page entry before start-up. */
export function bindRecordingBridge(bound: RecordingBridgeParts): void {
  parts = bound;
}

export function recordingBridge(): RecordingBridgeParts {
  if (!parts) throw new Error("the recording bridge is not wired in");
  return parts;
}
