import { useEffect } from "react";
import { useLocation, useNavigate } from "react-router-dom";
import { currentWindowLabel } from "../../native/window";
import { useFrameServices } from "./frameServices";

/** While the recording is in one of these, the main window stays on "/recording". */
export const ACTIVE_RECORDING_STATUSES: ReadonlySet<string> = new Set([
  "connecting",
  "recording",
  "paused",
  "stopping",
  "reviewing",
  "finalizing",
]);

/** Paths the main window may show during a recording. */
export const RECORDING_REDIRECT_EXEMPT_PATHS: ReadonlySet<string> = new Set([
  "/recording",
  "/contact-us",
]);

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
