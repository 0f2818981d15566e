import { useAuthStore } from "../../session/auth/authStore";
import { useStoragePreferenceStore } from "../../session/storage/storagePreferenceStore";
import { ensureNotificationPermission } from "./notificationPermission";
import { showWebProcessNotice } from "./webProcessNotice";
import { replaceWindowOpen } from "./windowOpen";

type Step = () => unknown;

/** Start-up services of subsystems that build on the frame, wired in by the page entry. */
export interface StartupHooks {
  initRecordingWindowSync?: Step;
  initShareLinks?: Step;
  initActionItemLinks?: Step;
  startPendingSync?: Step;
  installCloseHandler?: Step;
  watchMainMinimize?: (condition: () => boolean) => unknown;
  setupTray?: Step;
}

/** Runs a step without waiting; a failure is logged with the step's text and start-up goes on. */
function launch(step: Step | undefined, failureText: string): void {
  if (!step) return;
  try {
    const result = step();
    if (result instanceof Promise)
      result.catch((error: unknown) => console.error(failureText, error));
  } catch (error) {
    console.error(failureText, error);
  }
}

let started = false;

/** A window's one-time start-up, in order; the main window also installs its own services. */
export function runWindowStartup(label: string, hooks: StartupHooks): void {
  if (started) return;
  started = true;

  launch(() => useAuthStore.getState().hydrate(), "[auth] hydrate failed:");
  launch(
    () => useStoragePreferenceStore.getState().hydrate(),
    "[storage] hydrate failed:",
  );
  launch(hooks.initRecordingWindowSync, "[recording-sync] start failed:");
  if (label !== "main") return;

  launch(showWebProcessNotice, "[shell] reload notice failed (non-fatal):");
  launch(hooks.initShareLinks, "[deep-link] share links failed (non-fatal):");
  launch(
    hooks.initActionItemLinks,
    "[deep-link] action-items links failed (non-fatal):",
  );
  launch(hooks.startPendingSync, "[pendingSync] start failed (non-fatal):");
  launch(
    ensureNotificationPermission,
    "[notifications] permission request failed (non-fatal):",
  );
  launch(hooks.installCloseHandler, "[close] handler failed (non-fatal):");
  const watch = hooks.watchMainMinimize;
  launch(
    watch && (() => watch(() => Boolean(useAuthStore.getState().token))),
    "[floater] watcher failed:",
  );
  launch(hooks.setupTray, "[tray] setup failed (non-fatal):");
  replaceWindowOpen();
}

export function resetStartupForTest(): void {
  started = false;
}
