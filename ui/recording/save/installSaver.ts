import { useAuthStore } from "../../session/auth/authStore";
import { recorder } from "../session/recorder";
import { defaultMeetingTitle } from "../session/recordingLimits";
import { useRecordingStore } from "../store/recordingStore";
import { RecordingSaveJobs } from "./recordingSaver";
import { setSaveFailureReporter } from "../../recordings/pendingSync/saveFailureReport";

let installed: RecordingSaveJobs | null = null;

/**
 * Plugs the save jobs into the page's recorder. A sign-out while a recording is captured or
 * waits for review saves it in the background for the user who recorded it (kept on this
 * computer and queued until they sign in again).
 */
export function installRecordingSaver(): RecordingSaveJobs {
  if (installed) return installed;
  const saver = new RecordingSaveJobs(recorder);
  recorder.setSaver(saver);
  setSaveFailureReporter((failure) =>
    useRecordingStore.getState().setSaveFailure(failure),
  );
  useAuthStore.subscribe((state, previous) => {
    if (!previous.token || state.token) return;
    void saveAfterSignOut();
  });
  installed = saver;
  return saver;
}

async function saveAfterSignOut(): Promise<void> {
  // The recorder ends a running capture on sign-out; wait until it is under review.
  for (let i = 0; i < 300; i++) {
    const status = useRecordingStore.getState().status;
    if (status === "reviewing") {
      recorder.saveInBackground(defaultMeetingTitle());
      return;
    }
    if (status === "idle" || status === "finalizing") return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}
