import { useEffect } from "react";
import { useLocation, useNavigate } from "react-router-dom";
import { currentWindowLabel } from "../../native/window";
import { useAuthStore } from "../../session/auth/authStore";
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
  // A sign-out during a capture keeps the status active until the recording is saved. Meanwhile
  // the sign-in guard owns the window: "/recording" sits behind it, so sending the window there
  // would bounce the two until WebKit refuses further history changes.
  const signedIn = useAuthStore((s) => Boolean(s.token));
  const { pathname } = useLocation();
  const navigate = useNavigate();
  useEffect(() => {
    if (currentWindowLabel() !== "main" || !signedIn) return;
    if (
      ACTIVE_RECORDING_STATUSES.has(status) &&
      !RECORDING_REDIRECT_EXEMPT_PATHS.has(pathname)
    ) {
      navigate("/recording");
    }
  }, [status, pathname, navigate, signedIn]);
  return null;
}
