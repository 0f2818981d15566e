import type { NavigateFunction } from "react-router-dom";
import { registerSignOutReset } from "../../session/auth/signOutResets";
import { encodeWav, MicrophoneCapture } from "../capture";
import { browserRecorderEnvironment } from "./browserEnvironment";
import { RecordingController } from "./recordingController";

/** The page's one recorder; only the main window's instance runs sessions. */
export const recorder = new RecordingController(
  browserRecorderEnvironment({ mic: new MicrophoneCapture(), encodeWav }),
);

registerSignOutReset("recording", () => recorder.handleSignOut());

/** Goes to the recording screen, then starts a recording. */
export async function startRecording(
  navigate: NavigateFunction,
): Promise<void> {
  navigate("/recording");
  await recorder.start();
}
