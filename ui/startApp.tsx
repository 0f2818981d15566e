import React from "react";
import ReactDOM from "react-dom/client";
import { AppRoot } from "./shell/AppRoot";
import { exposeTestHooks } from "./native/testHooks";
import { exposePageTestHooks } from "./shell/pageTestHooks";
import { recordingFrameServices } from "./shell/frame/frameWiring";
import { installRecordingSaver } from "./recording/save/installSaver";
import { exposeSavingTestHooks } from "./recording/save/saveTestHooks";
import { startPendingSync } from "./recordings/pendingSync/syncTriggers";
import { exposeRecorderTestHooks } from "./recording/session/recorderTestHooks";
import { wireWindows } from "./windowsWiring";
import "./index.css";
import { markNextFrame, markStart } from "./shell/startMarks";

markStart("modules-evaluated");

exposeTestHooks();
exposePageTestHooks();
installRecordingSaver();
exposeSavingTestHooks();
exposeRecorderTestHooks();

const startup = { ...wireWindows(), startPendingSync };

ReactDOM.createRoot(document.getElementById("root") as HTMLElement).render(
  <React.StrictMode>
    <AppRoot services={recordingFrameServices} startup={startup} />
  </React.StrictMode>,
);
markNextFrame("first-frame");
