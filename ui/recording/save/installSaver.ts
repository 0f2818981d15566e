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
    saveAfterSignOut();
  });
  installed = saver;
  return saver;
}

/** Statuses in which a recording is still being captured or finished. */
const FINISHING: ReadonlySet<string> = new Set([
  "connecting",
  "recording",
  "paused",
  "stopping",
]);

/**
 * The recorder ends a running capture on sign-out. However long its finish takes (an on-device
 * pass over a long recording can take minutes), the recording is saved once it is under review,
 * so that it never waits in memory alone for someone to sign in or quit.
 */
function saveAfterSignOut(): void {
  const settle = (): void => {
    const { status } = useRecordingStore.getState();
    if (FINISHING.has(status)) return;
    unsubscribe();
    if (status === "reviewing")
      recorder.saveInBackground(defaultMeetingTitle());
  };
  const unsubscribe = useRecordingStore.subscribe(settle);
  settle();
}
