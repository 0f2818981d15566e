import { openUrl } from "../../native/opener";
import { SUPPORT_EMAIL } from "./constants";

/** An error line under a sign-in form; a deletion notice offers the support address as a mail link. */
export function AuthErrorNotice({
  message,
}: {
  message: string | null | undefined;
}) {
  if (!message) return null;
  const at = message.indexOf(SUPPORT_EMAIL);
  if (!message.includes("scheduled for deletion") || at < 0) {
    return (
      <p role="alert" className="text-center text-sm text-red-600">
        {message}
      </p>
    );
  }
  return (
    <p role="alert" className="text-center text-sm text-red-600">
      {message.slice(0, at)}
      <button
        type="button"
        className="font-medium underline"
        onClick={() =>
          void openUrl(`mailto:${SUPPORT_EMAIL}`).catch(() => undefined)
        }
      >
        {SUPPORT_EMAIL}
      </button>
      {message.slice(at + SUPPORT_EMAIL.length)}
    </p>
  );
}
