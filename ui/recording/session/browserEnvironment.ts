import { sendNotification } from "../../native/notification";
import { queryClient } from "../../session/api/queryClient";
import { useAuthStore } from "../../session/auth/authStore";
import { useLanguageStore } from "../../session/language/languageStore";
import { openContactUs } from "../../session/siteLinks";
import { showAlert } from "../../common/alerts/alertStore";
import { registerLiveSession, requestLiveToken } from "../live/liveApi";
import { browserSocket } from "../live/liveSocket";
import {
  transcribeOffline,
  warmupOfflineModel,
} from "../offline/offlineEngine";
import { reportDiscardedTime } from "./discardedTime";
import type {
  RecorderEnvironment,
  RecordingMicrophone,
} from "./recorderEnvironment";
import {
  currentWindowHiddenOrMinimized,
  hideFloater,
  hideFloaterIfMainVisible,
  showAndFocusCurrentWindow,
} from "./windowActions";

function hashPath(): string {
  const hash = window.location.hash.replace(/^#/, "");
  return (hash === "" ? "/" : hash).split("?")[0];
}

/** The recorder's environment in the program's web view. */
export function browserRecorderEnvironment(capture: {
  mic: RecordingMicrophone;
  encodeWav: RecorderEnvironment["encodeWav"];
}): RecorderEnvironment {
  return {
    ...capture,
    createSocket: browserSocket,
    requestLiveToken,
    registerLiveSession,
    warmupOfflineModel,
    transcribeOffline,
    session: () => {
      const { token, user } = useAuthStore.getState();
      return { token, user };
    },
    languageName: () => useLanguageStore.getState().language,
    microphonePermission: async () =>
      (
        await navigator.permissions.query({
          name: "microphone" as PermissionName,
        })
      ).state,
    userAgent: () => navigator.userAgent,
    showAndFocusWindow: showAndFocusCurrentWindow,
    windowHiddenOrMinimized: currentWindowHiddenOrMinimized,
    hideFloater,
    hideFloaterIfMainVisible,
    sendNotification: (title, body) => sendNotification({ title, body }),
    showAlert,
    openContactUs,
    reportDiscardedTime,
    invalidateRecordings: () =>
      void queryClient.invalidateQueries({ queryKey: ["recordings"] }),
    currentPath: hashPath,
    navigate: (path) => {
      window.location.hash = path;
    },
    now: () => Date.now(),
    pageHidden: () => document.hidden,
    onPageVisibilityChange: (listener) => {
      document.addEventListener("visibilitychange", listener);
      return () => document.removeEventListener("visibilitychange", listener);
    },
    randomUUID: () => crypto.randomUUID(),
  };
}
