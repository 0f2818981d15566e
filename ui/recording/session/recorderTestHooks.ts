import { useAuthStore } from "../../session/auth/authStore";
import { useAlertStore } from "../../common/alerts/alertStore";
import { pageTestMode } from "../../native/testHooks";
import { useRecordingStore } from "../store/recordingStore";
import { recorder } from "./recorder";

async function base64Of(blob: Blob | null): Promise<string | null> {
  if (!blob) return null;
  const bytes = new Uint8Array(await blob.arrayBuffer());
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

/** Under test automation only: the end-to-end tests drive the recorder here. */
export function exposeRecorderTestHooks(): void {
  if (!pageTestMode()) return;
  // Every distinct status, notice and caption the store passes through, in order.
  let changes: string[] = [];
  useRecordingStore.subscribe((now, before) => {
    if (now.status !== before.status) changes.push(`status:${now.status}`);
    if (now.transcriptNotice !== before.transcriptNotice)
      changes.push(`notice:${now.transcriptNotice}`);
    if (now.processingMessage !== before.processingMessage)
      changes.push(`processing:${now.processingMessage}`);
  });
  // Calls to the on-device engine whose answers are held back (see holdOnDeviceAnswers).
  let held = 0;
  (window as unknown as { __tnRecorder: unknown }).__tnRecorder = {
    /** The controller itself, for benchmarks that time its steps on prepared audio. */
    instance: recorder,
    changes: () => changes,
    clearChanges: () => {
      changes = [];
    },
    start: () => recorder.start(),
    pause: () => recorder.pause(),
    resume: () => recorder.resume(),
    stop: () => recorder.stop(),
    discard: () => recorder.discard(),
    saveForExit: () => recorder.saveForExit(),
    state: () => {
      const { audioLevels, sessionAttachments, ...rest } =
        useRecordingStore.getState();
      const fields = Object.entries(rest).filter(
        ([, value]) => typeof value !== "function",
      );
      return {
        ...Object.fromEntries(fields),
        levels: audioLevels.length,
        photos: sessionAttachments.length,
      };
    },
    controller: () => ({
      offlineMode: recorder.offlineMode,
      recordedSamples: recorder.recordedSamples,
      unsentRanges: recorder.unsentRanges,
      languageCode: recorder.languageCode,
      maxRecordingSeconds: recorder.maxRecordingSeconds,
      warningSeconds: recorder.warningSeconds,
      offlineLiveCursor: recorder.offlineLiveCursor,
    }),
    wavBase64: () => base64Of(recorder.cachedWav),
    /**
     * From now on each on-device transcription runs in the engine as usual, but its answer never
     * reaches the recorder: a stop-time pass then runs until something cuts it short.
     */
    holdOnDeviceAnswers: () => {
      const engine = recorder.env.transcribeOffline;
      recorder.env.transcribeOffline = async (wav, options) => {
        held++;
        await engine(wav, options);
        return new Promise<never>(() => undefined);
      };
    },
    heldOnDeviceCalls: () => held,
    refreshUser: () => useAuthStore.getState().refreshUser(),
    alerts: () =>
      useAlertStore
        .getState()
        .queue.map(({ title, message }) => ({ title, message })),
  };
}
