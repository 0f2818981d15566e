import { emit, listen } from "../../native/event";
import { currentWindowLabel } from "../../native/window";
import { setRoute } from "../frame/setRoute";
import { runWithMainOffscreen } from "./offscreen";
import { quitApp } from "./quitApp";
import { recordingBridge } from "../../recording/session/recordingBridge";
import { settledStatus } from "../../recording/session/settledStatus";
import {
  MAIN_WINDOW_LABEL,
  RECORDING_COMMAND_EVENT,
  RECORDING_STATE_EVENT,
  type RecordingCommandAction,
  type RecordingCommandPayload,
  type RecordingStatePayload,
} from "../../common/windows/windowLabels";

let installed = false;

/** Sends a command to the main window's recorder; callers do not wait. */
export function sendRecordingCommand(action: RecordingCommandAction): void {
  const payload: RecordingCommandPayload = { action };
  void emit(RECORDING_COMMAND_EVENT, payload).catch((error: unknown) =>
    console.error("[floater] sending the recording command failed:", error),
  );
}

/**
 * Web views that hold back microphone capture while their window is minimised or hidden: the
 * macOS one, and WebKitGTK here (a start from a minimised main window stays "connecting").
 */
export function captureNeedsShownWindow(userAgent: string): boolean {
  return userAgent.includes("Macintosh") || userAgent.includes("Linux");
}

/** Statuses that hold a finished recording waiting for (or in) its save. */
const AWAITING_SAVE: ReadonlySet<string> = new Set(["reviewing", "finalizing"]);

async function startFromCommand(userAgent: string): Promise<void> {
  const { recorder, store } = recordingBridge();
  // The recorder refuses to start over a recording that waits for its save and brings the main
  // window forward with the save dialog; that must not happen off-screen.
  if (AWAITING_SAVE.has(store.getState().status)) return recorder.start();
  if (captureNeedsShownWindow(userAgent)) {
    const refused = () => store.getState().status === "idle";
    // A start that did not take (signed out, storage to set up, no microphone) left its reason
    // in the main window: it comes on screen instead of going back out of sight.
    await runWithMainOffscreen(() => recorder.start(), { bringBack: refused });
    if (refused())
      console.warn(
        "[floater] the start from the widget did not take; the main window shows why",
      );
  } else {
    await recorder.start();
  }
}

/** Carries out one command in the main window; "stop" and "discard" go Home after success. */
export async function runRecordingCommand(
  action: unknown,
  userAgent: string = navigator.userAgent,
): Promise<void> {
  const { recorder } = recordingBridge();
  switch (action) {
    case "start":
      return startFromCommand(userAgent);
    case "pause":
      return recorder.pause();
    case "resume":
      return recorder.resume();
    case "stop":
      await recorder.stopAndAutoSave();
      if ((await settledStatus()) === "idle") setRoute("/");
      return undefined;
    case "discard":
      await recorder.discard();
      return setRoute("/");
    case "quit":
      return quitApp();
    default:
      return undefined;
  }
}

/**
 * What the main window sends the other windows on each store change: its status and whole
 * seconds, and only when one of them changed (level ticks and transcript text change neither).
 */
export function recordingStatePublisher(
  send: (payload: RecordingStatePayload) => void,
): (state: RecordingStatePayload) => void {
  let sent: RecordingStatePayload | null = null;
  return ({ status, durationSeconds }) => {
    if (sent?.status === status && sent.durationSeconds === durationSeconds)
      return;
    sent = { status, durationSeconds };
    send(sent);
  };
}

/** The cross-window bridge: the main window publishes its state and obeys commands. */
export async function initRecordingWindowSync(): Promise<void> {
  if (installed) return;
  installed = true;
  const { store } = recordingBridge();
  if (currentWindowLabel() === MAIN_WINDOW_LABEL) {
    const publish = recordingStatePublisher((payload) => {
      void emit(RECORDING_STATE_EVENT, payload).catch(() => undefined);
    });
    store.subscribe(() => publish(store.getState()));
    await listen<RecordingCommandPayload>(RECORDING_COMMAND_EVENT, (event) => {
      const action = event.payload?.action;
      runRecordingCommand(action).catch((error: unknown) =>
        console.error(
          `[floater] recording command "${String(action)}" failed:`,
          error,
        ),
      );
    });
    return;
  }
  await listen<RecordingStatePayload>(RECORDING_STATE_EVENT, (event) => {
    const { status, durationSeconds } = event.payload;
    store.getState().setStatus(status);
    store.getState().setDuration(durationSeconds);
  });
}
