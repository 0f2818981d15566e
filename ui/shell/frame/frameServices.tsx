import { createContext, useContext, type ReactNode } from "react";
import type { NavigateFunction } from "react-router-dom";
import type { RecordingStatus } from "../../common/windows/recordingStatus";

/**
 * What the frame takes from subsystems that build on it (the recording store and controller, the
 * organisation storage gate). Each has a plain default until its module is wired in by the entry.
 */
export interface FrameServices {
  /** React hook reading the window's recording status. */
  useRecordingStatus: () => RecordingStatus;
  /** The centre button's action: go to "/recording" and start the recorder. */
  startRecording: (navigate: NavigateFunction) => void | Promise<void>;
  /** Mounted above all screens in the main window, below the alert host. */
  storageGate: ReactNode;
}

export const defaultFrameServices: FrameServices = {
  useRecordingStatus: () => "idle",
  startRecording: (navigate) => navigate("/recording"),
  storageGate: null,
};

export const FrameServicesContext =
  createContext<FrameServices>(defaultFrameServices);

export function useFrameServices(): FrameServices {
  return useContext(FrameServicesContext);
}
