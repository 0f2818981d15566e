import { recordingBridge } from "./recordingBridge";

/**
 * The status once the recording has left "stopping" and "finalizing" (the save has its audio on
 * disk); the page frame keeps the main window on the recording screen until then.
 */
export function settledStatus(): Promise<string> {
  const { store } = recordingBridge();
  const busy = (status: string) =>
    status === "stopping" || status === "finalizing";
  return new Promise((resolve) => {
    if (!busy(store.getState().status)) return resolve(store.getState().status);
    const off = store.subscribe(() => {
      const { status } = store.getState();
      if (busy(status)) return;
      off();
      resolve(status);
    });
  });
}
