import { releaseCloseHandler } from "./frame/closeHandler";
import { create } from "zustand";
import { pageTestMode } from "../native/testHooks";
import { apiClient } from "../session/api/apiClient";
import { useAuthStore } from "../session/auth/authStore";
import {
  connectDrive,
  fetchDriveStatus,
  type DriveProvider,
} from "../session/storage/driveConnection";
import { captureTestHooks } from "../recording/capture/captureTestHooks";
import { useAlertStore } from "../common/alerts/alertStore";

// Reached by the end-to-end tests only: present when the shell runs under test automation.

interface RenderFault {
  armed: boolean;
}

const useRenderFaultStore = create<RenderFault>(() => ({ armed: false }));

/** Throws while drawing when a test has armed it, so the error boundary can be observed. */
export function RenderFaultProbe() {
  const armed = useRenderFaultStore((s) => s.armed);
  if (armed) throw new Error("Injected drawing failure");
  return null;
}

export function exposePageTestHooks(): void {
  if (!pageTestMode()) return;
  (window as unknown as { __tnPages: unknown }).__tnPages = {
    /** Removes the main page's close handler (tests of the shell's own close requests). */
    releaseCloseHandler,
    /** Status of a GET through the service client (0 when no answer came). */
    async apiGet(path: string): Promise<number> {
      try {
        return (await apiClient.get(path)).status;
      } catch (error) {
        const status = (error as { response?: { status?: number } }).response
          ?.status;
        return status ?? 0;
      }
    },
    session: () => {
      const { token, user, hydrated } = useAuthStore.getState();
      return { signedIn: token !== null, userId: user?.id ?? null, hydrated };
    },
    alertQueueLength: () => useAlertStore.getState().queue.length,
    armRenderFault: (armed: boolean) => useRenderFaultStore.setState({ armed }),
    capture: captureTestHooks,
    connectDrive: (provider: DriveProvider) => connectDrive(provider),
    driveConnected: async (provider: DriveProvider) =>
      (await fetchDriveStatus(provider)).connected,
  };
}
