import { injected } from "../../native/bridge";
import { readPendingEntries } from "../../recordings/pendingSync/pendingEntries";
import { usePendingSyncStore } from "../../recordings/pendingSync/pendingSyncStore";
import { syncPendingRecordings } from "../../recordings/pendingSync/syncRun";
import { recordingsRootPath } from "../../recordings/local/localFolder";
import { recorder } from "../session/recorder";
import { useRecordingStore } from "../store/recordingStore";
import { useAlertStore } from "../../common/alerts/alertStore";

// Reached by the end-to-end tests only (present when the shell runs under test automation): a
// finished recording made of known samples, put under review as a stopped capture leaves it.

function samplesOf(base64: string): Int16Array {
  const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  return new Int16Array(bytes.buffer, bytes.byteOffset, bytes.byteLength >> 1);
}

/** A deterministic test signal of `count` samples (the same formula the tests compute). */
function patternSamples(count: number, seed: number): Int16Array {
  const samples = new Int16Array(count);
  let x = seed >>> 0;
  for (let i = 0; i < count; i++) {
    x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
    samples[i] = (x >>> 16) - 32768;
  }
  return samples;
}

function putUnderReview(
  samples: Int16Array,
  segments: { text: string; start?: number; end?: number }[],
): string {
  const frames: Int16Array[] = [];
  for (let at = 0; at < samples.length; at += 1600)
    frames.push(samples.subarray(at, at + 1600));
  recorder.recordedChunks = frames;
  recorder.recordedSamples = samples.length;
  recorder.meetingId = crypto.randomUUID();
  recorder.pendingDurationSeconds = samples.length / 16000;
  recorder.cachedWav = recorder.env.encodeWav(frames);
  const store = useRecordingStore.getState();
  store.replaceSegments(segments);
  store.setDuration(Math.floor(samples.length / 16000));
  store.setStatus("reviewing");
  return recorder.meetingId;
}

export function exposeSavingTestHooks(): void {
  if (injected().testMode !== true) return;
  (window as unknown as { __tnSaving: unknown }).__tnSaving = {
    /** Puts a recording of the given little-endian PCM16 samples (base64) under review; answers its id. */
    review: (pcmBase64: string, segments: { text: string }[] = []) =>
      putUnderReview(samplesOf(pcmBase64), segments),
    /** The same with `count` samples of the test pattern (large recordings without a transfer). */
    reviewPattern: (
      count: number,
      seed: number,
      segments: { text: string }[] = [],
    ) => putUnderReview(patternSamples(count, seed), segments),
    /** Adds a photo of the given bytes (base64) to the recording under review. */
    addPhoto: (fileName: string, base64: string) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      useRecordingStore.getState().addSessionAttachment({
        id: crypto.randomUUID(),
        fileName,
        contentType: "image/png",
        bytes,
        timestampSec: 1,
        previewUrl: URL.createObjectURL(new Blob([bytes])),
      });
    },
    save: (title: string, override: string | null = null) =>
      recorder.save(title, [], override as never),
    saveInBackground: (title: string, override: string | null = null) =>
      recorder.saveInBackground(title, [], override as never),
    stopAndAutoSave: () => recorder.stopAndAutoSave(),
    flush: () => recorder.flushPendingSaves(),
    saveForExit: () => recorder.saveForExit(),
    status: () => useRecordingStore.getState().status,
    error: () => useRecordingStore.getState().error,
    saveFailure: () => useRecordingStore.getState().saveFailure,
    pending: () => readPendingEntries(),
    pendingView: () => usePendingSyncStore.getState(),
    sync: (retryRefused = false) => syncPendingRecordings({ retryRefused }),
    root: (userId: string) => recordingsRootPath(userId),
    alerts: () =>
      useAlertStore
        .getState()
        .queue.map((a) => ({ title: a.title, message: a.message })),
  };
}
