import React from "react";
import ReactDOM from "react-dom/client";
import { AppRoot } from "./shell/AppRoot";
import { exposeTestHooks } from "./native/testHooks";
import { exposePageTestHooks } from "./shell/pageTestHooks";
import { recordingFrameServices } from "./recording/session/frameWiring";
import { installRecordingSaver } from "./recording/save/installSaver";
import { exposeSavingTestHooks } from "./recording/save/saveTestHooks";
import { startPendingSync } from "./recording/pendingSync/syncTriggers";
import { exposeRecorderTestHooks } from "./recording/session/recorderTestHooks";
import { FloaterWidget } from "./shell/floater/FloaterWidget";
import { RecordingScreen } from "./recording/screen/RecordingScreen";
import { wireWindows } from "./windowsWiring";
import "./index.css";

exposeTestHooks();
exposePageTestHooks();
installRecordingSaver();
exposeSavingTestHooks();
exposeRecorderTestHooks();

const startup = { ...wireWindows(), startPendingSync };
const screens = { FloaterWidget, RecordingScreen };

ReactDOM.createRoot(document.getElementById("root") as HTMLElement).render(
  <React.StrictMode>
    <AppRoot
      services={recordingFrameServices}
      startup={startup}
      screens={screens}
    />
  </React.StrictMode>,
);
