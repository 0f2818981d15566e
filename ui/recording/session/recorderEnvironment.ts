import type { NewAlert } from "../../common/alerts/alertStore";
import type { UserData } from "../../session/auth/userData";
import type { StorageLocation } from "../../session/storage/storageLocation";
import type { LiveTranscriptionToken } from "../live/liveApi";
import type { SocketFactory } from "../live/liveSocket";
import type {
  OfflineTranscription,
  TranscribeOptions,
} from "../offline/offlineEngine";

/** The microphone mixed with system audio, as the recorder drives it. */
export interface RecordingMicrophone {
  requestAccess(): Promise<void>;
  start(
    onFrame: (frame: Int16Array) => void,
    onLevel?: (level: number) => void,
  ): Promise<void>;
  setMuted(muted: boolean): void;
  /**
   * Ends capture after handing the rest of the audio to `onFrame`: the last frame may be shorter
   * than 1600 samples. Resolves within a short bound, also when the audio graph does not answer.
   */
  finish(): Promise<void>;
  /** Ends capture at once; audio not yet handed over is dropped. */
  stop(): void;
}

/** The save jobs of a finished recording; plugged into the recorder with `setSaver`. */
export interface RecordingSaver {
  /** The save the caller waits for: true when saved or kept for later sync. */
  save(
    title: string,
    tags?: string[],
    destinationOverride?: StorageLocation | null,
  ): Promise<boolean>;
  /** Releases the session at once and saves on in the background. */
  saveInBackground(
    title: string,
    tags?: string[],
    destinationOverride?: StorageLocation | null,
  ): void;
  /** Resolves when no background save is running any more. */
  flushPendingSaves(): Promise<void>;
}

/** Everything the recorder reaches outside itself; the page wires the real ones. */
export interface RecorderEnvironment {
  mic: RecordingMicrophone;
  encodeWav: (frames: readonly Int16Array[]) => Blob;
  createSocket: SocketFactory;
  requestLiveToken: () => Promise<LiveTranscriptionToken>;
  registerLiveSession: (meetingId: string) => Promise<unknown>;
  warmupOfflineModel: () => Promise<void>;
  transcribeOffline: (
    wav: Uint8Array,
    options: TranscribeOptions,
  ) => Promise<OfflineTranscription>;
  session: () => { token: string | null; user: UserData | null };
  languageName: () => string;
  /** The microphone permission's state, or null when it cannot be asked. */
  microphonePermission: () => Promise<PermissionState | null>;
  userAgent: () => string;
  /** Shows, then focuses the window this page runs in (unminimising it). */
  showAndFocusWindow: () => Promise<void>;
  /** Whether this page's window is hidden or minimised. */
  windowHiddenOrMinimized: () => Promise<boolean>;
  hideFloater: () => Promise<void>;
  hideFloaterIfMainVisible: () => Promise<void>;
  sendNotification: (title: string, body: string) => Promise<void>;
  showAlert: (alert: NewAlert) => void;
  openContactUs: (feedbackType: string, message: string) => void;
  reportDiscardedTime: (seconds: number) => Promise<void>;
  invalidateRecordings: () => void;
  currentPath: () => string;
  navigate: (path: string) => void;
  now: () => number;
  /** Whether the page is hidden (its window hidden or minimised): nothing on it is seen. */
  pageHidden: () => boolean;
  /** Calls `listener` on every change of the page's visibility; answers the unsubscribe. */
  onPageVisibilityChange: (listener: () => void) => () => void;
  randomUUID: () => string;
}
