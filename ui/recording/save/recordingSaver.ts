import { describeError } from "../../session/api/errorText";
import { useAuthStore } from "../../session/auth/authStore";
import { useLanguageStore } from "../../session/language/languageStore";
import type { StorageLocation } from "../../session/storage/storageLocation";
import { syncPendingRecordings } from "../../recordings/pendingSync/syncRun";
import type { RecordingController } from "../session/recordingController";
import type { RecordingSaver } from "../session/recorderEnvironment";
import { useRecordingStore } from "../store/recordingStore";
import { trackDiskWrite } from "./diskWrites";
import {
  deliverSaveJob,
  persistSaveJob,
  uploadWithoutDisk,
  type DurableSave,
  type RecordingSaveJob,
  type SaveOutcome,
} from "./saveJob";

export const SAVE_FAILED_TEXT = "Failed to save recording.";

function store() {
  return useRecordingStore.getState();
}

function savedOnDeviceBody(title: string): string {
  return `"${title}" will sync when you're back online.`;
}

/** The recorder's save jobs: foreground, background and the exit's wait for them. */
export class RecordingSaveJobs implements RecordingSaver {
  readonly pendingSaves = new Set<Promise<unknown>>();
  /** The user signed in when the current session began recording. */
  private sessionUserId: string | null = null;
  /** That user's language, kept while they are signed in (a sign-out resets the language store). */
  private sessionLanguage: string | null = null;

  constructor(private readonly controller: RecordingController) {
    useRecordingStore.subscribe((state, previous) => {
      if (state.status === "connecting" && previous.status !== "connecting") {
        const id = useAuthStore.getState().user?.id;
        this.sessionUserId =
          id === undefined || id === null ? null : String(id);
        this.sessionLanguage = this.languageOfSessionUser();
      }
    });
    useLanguageStore.subscribe(() => {
      const language = this.languageOfSessionUser();
      if (language !== null) this.sessionLanguage = language;
    });
  }

  /** The language store's language when it belongs to the session's user, else null. */
  private languageOfSessionUser(): string | null {
    const { language, userId } = useLanguageStore.getState();
    return this.sessionUserId !== null && userId === this.sessionUserId
      ? language
      : null;
  }

  snapshotSave(
    title: string,
    tags: string[] = [],
    destinationOverride: StorageLocation | null = null,
  ): RecordingSaveJob {
    const c = this.controller;
    const wav =
      c.recordedChunks.length === 0
        ? null
        : (c.cachedWav ?? c.env.encodeWav(c.recordedChunks));
    const signedIn = useAuthStore.getState().user?.id;
    return {
      title,
      tags: [...tags],
      destinationOverride,
      wav,
      recordingId: c.meetingId ?? crypto.randomUUID(),
      language:
        this.languageOfSessionUser() ??
        this.sessionLanguage ??
        useLanguageStore.getState().language,
      segments: store().segments.map((segment) => ({ ...segment })),
      durationSeconds: c.pendingDurationSeconds,
      attachments: store().sessionAttachments.map((a) => ({
        id: a.id,
        fileName: a.fileName,
        contentType: a.contentType,
        bytes: a.bytes,
        timestampSec: a.timestampSec,
      })),
      userId:
        this.sessionUserId ??
        (signedIn === undefined || signedIn === null ? null : String(signedIn)),
    };
  }

  releaseSession(): void {
    const previewUrl = store().previewUrl;
    if (previewUrl) URL.revokeObjectURL(previewUrl);
    store().setPreviewUrl(null);
    store().clearSessionAttachments();
    store().setStatus("idle");
    this.controller.cleanup();
    this.sessionUserId = null;
    this.sessionLanguage = null;
  }

  async save(
    title: string,
    tags: string[] = [],
    destinationOverride: StorageLocation | null = null,
  ): Promise<boolean> {
    store().setStatus("finalizing");
    void this.controller.notify("Recording stopped", "Uploading…");
    const job = this.snapshotSave(title, tags, destinationOverride);
    try {
      const outcome = await this.runJob(job);
      this.releaseSession();
      if (outcome === "deferred")
        void this.controller.notify(
          "Saved on this device",
          savedOnDeviceBody(title),
        );
      return true;
    } catch (error) {
      console.error("[recording] save failed:", error);
      store().setStatus("reviewing");
      store().setError(describeError(error, SAVE_FAILED_TEXT));
      return false;
    }
  }

  /**
   * The session is released once the audio is on disk and queued (a fraction of a second), so a
   * recording is never only in memory after the user has moved on; a failed write keeps it under
   * review with the error.
   */
  saveInBackground(
    title: string,
    tags: string[] = [],
    destinationOverride: StorageLocation | null = null,
  ): void {
    const job = this.snapshotSave(title, tags, destinationOverride);
    store().setStatus("finalizing");
    const running = this.runInBackground(job, title);
    this.pendingSaves.add(running);
    void running.finally(() => this.pendingSaves.delete(running));
  }

  async flushPendingSaves(): Promise<void> {
    while (this.pendingSaves.size > 0) {
      const current = [...this.pendingSaves];
      await Promise.allSettled(current);
      for (const save of current) this.pendingSaves.delete(save);
    }
  }

  private async runJob(job: RecordingSaveJob): Promise<SaveOutcome> {
    const wav = job.wav;
    if (!wav) return "empty";
    let durable: DurableSave;
    try {
      durable = await this.writeToDisk(job, wav);
    } catch (writeError) {
      return uploadWithoutDisk(job, writeError);
    }
    return deliverSaveJob(job, durable);
  }

  private writeToDisk(job: RecordingSaveJob, wav: Blob): Promise<DurableSave> {
    // The WAV goes to disk in pieces straight from its blob: no second copy of a long recording.
    return trackDiskWrite(persistSaveJob(job, wav));
  }

  private async runInBackground(
    job: RecordingSaveJob,
    title: string,
  ): Promise<void> {
    let durable: DurableSave | null = null;
    let uploaded: SaveOutcome | null = null;
    try {
      const wav = job.wav;
      if (wav) {
        try {
          durable = await this.writeToDisk(job, wav);
        } catch (writeError) {
          // Kept open (under review) until it is uploaded or the user is told that nothing worked.
          uploaded = await uploadWithoutDisk(job, writeError);
        }
      }
    } catch (error) {
      console.error("[recording] background save failed:", error);
      const message = describeError(error, SAVE_FAILED_TEXT);
      store().setStatus("reviewing");
      store().setError(message);
      store().setSaveFailure({ recordingName: title, message });
      void this.controller.notify("Couldn't save recording", title);
      return;
    }
    this.releaseSession();
    void this.controller.notify(
      "Recording stopped",
      "Saving in the background…",
    );
    if (uploaded === "saved") {
      void this.controller.notify("Recording saved", title);
      return;
    }
    if (!durable) return;
    try {
      const outcome = await deliverSaveJob(job, durable);
      if (outcome === "deferred") {
        void this.controller.notify(
          "Saved on this device",
          savedOnDeviceBody(title),
        );
        void syncPendingRecordings().catch(() => undefined);
      } else if (outcome === "saved") {
        void this.controller.notify("Recording saved", title);
      }
    } catch (error) {
      console.error("[recording] background save failed:", error);
      const message = describeError(error, SAVE_FAILED_TEXT);
      store().setSaveFailure({ recordingName: title, message });
      void this.controller.notify("Couldn't save recording", title);
    }
  }
}
