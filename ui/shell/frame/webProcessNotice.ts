import { webProcessEnded } from "../../native/bridge";
import { showAlert } from "../../common/alerts/alertStore";

export const WEB_PROCESS_NOTICE_TITLE = "TavroNotes was reloaded";
export const WEB_PROCESS_NOTICE_MESSAGE =
  "The app stopped unexpectedly and reloaded its windows. If you were recording, that recording was interrupted.";

/** Tells the user, once per page, when this page replaces one whose web process ended. */
export function showWebProcessNotice(): void {
  const ended = webProcessEnded();
  if (!ended) return;
  console.warn(`[shell] the previous page ended (${ended.reason}); reloaded`);
  showAlert({
    type: "warning",
    title: WEB_PROCESS_NOTICE_TITLE,
    message: WEB_PROCESS_NOTICE_MESSAGE,
    buttons: [{ label: "OK", style: "primary" }],
  });
}
