import React from "react";
import ReactDOM from "react-dom/client";
import { AppRoot } from "./shell/AppRoot";
import { exposeTestHooks } from "./native/testHooks";
import { exposePageTestHooks } from "./shell/pageTestHooks";
import "./index.css";
import { markNextFrame, markStart } from "./shell/startMarks";

markStart("modules-evaluated");

exposeTestHooks();
exposePageTestHooks();

ReactDOM.createRoot(document.getElementById("root") as HTMLElement).render(
  <React.StrictMode>
    <AppRoot />
  </React.StrictMode>,
);
markNextFrame("first-frame");
