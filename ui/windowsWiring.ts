// Wires the windows' pieces (floater, bridge, quit flow, links, tray) to the recorder.
import { currentWindowLabel } from "./native/window";
import { recorder } from "./recording/session/recorder";
import { diskWritesSettled } from "./recording/save/diskWrites";
import { useRecordingStore } from "./recording/store/recordingStore";
import { initActionItemLinks } from "./shell/deepLinks/actionItemLinks";
import { initShareLinks } from "./shell/deepLinks/shareLinks";
import { installCloseHandler } from "./shell/frame/closeHandler";
import type { StartupHooks } from "./shell/frame/startup";
import { watchMainMinimize } from "./shell/floater/minimizeWatcher";
import { bindRecordingBridge } from "./recording/session/recordingBridge";
import { initRecordingWindowSync } from "./shell/floater/recordingSync";
import { setupTray } from "./shell/tray/setupTray";

export function wireWindows(): StartupHooks {
  document.documentElement.dataset.window = currentWindowLabel();
  bindRecordingBridge({
    store: useRecordingStore,
    recorder,
    diskWritesSettled,
  });
  return {
    initRecordingWindowSync,
    initShareLinks,
    initActionItemLinks,
    installCloseHandler,
    watchMainMinimize,
    setupTray,
  };
}
