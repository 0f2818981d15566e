import React from "react";
import ReactDOM from "react-dom/client";
import { AppRoot } from "./shell/AppRoot";
import { exposeTestHooks } from "./native/testHooks";
import { exposePageTestHooks } from "./shell/pageTestHooks";
import { recordingFrameServices } from "./recording/session/frameWiring";
import "./index.css";

exposeTestHooks();
exposePageTestHooks();

ReactDOM.createRoot(document.getElementById("root") as HTMLElement).render(
  <React.StrictMode>
    <AppRoot services={recordingFrameServices} />
  </React.StrictMode>,
);
