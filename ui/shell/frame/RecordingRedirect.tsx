import { useEffect } from "react";
import { useLocation, useNavigate } from "react-router-dom";
import { currentWindowLabel } from "../../native/window";
import { useFrameServices } from "./frameServices";
import {
  ACTIVE_RECORDING_STATUSES,
  RECORDING_REDIRECT_EXEMPT_PATHS,
} from "../../common/windows/recordingStatus";

/** Keeps the main window on the recording screen while a recording is under way. */
export function RecordingRedirect() {
  const status = useFrameServices().useRecordingStatus();
  const { pathname } = useLocation();
  const navigate = useNavigate();
  useEffect(() => {
    if (currentWindowLabel() !== "main") return;
    if (
      ACTIVE_RECORDING_STATUSES.has(status) &&
      !RECORDING_REDIRECT_EXEMPT_PATHS.has(pathname)
    ) {
      navigate("/recording");
    }
  }, [status, pathname, navigate]);
  return null;
}
