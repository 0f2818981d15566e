import { Spinner } from "../../common/components/Spinner";
import { useAuthStore } from "./authStore";

export const SIGNING_OUT_TEXT = "Signing out…";

/**
 * Covers the window while a sign-out deletes the session: a slow keyring can take half a minute,
 * and the Log Out buttons underneath must not start it again meanwhile.
 */
export function SigningOutNotice() {
  const signingOut = useAuthStore((s) => s.signingOut);
  if (!signingOut) return null;
  return (
    <div
      data-testid="signing-out"
      className="fixed inset-0 z-[105] flex items-center justify-center bg-app-bg/80"
    >
      <div
        role="status"
        aria-live="polite"
        className="flex items-center gap-2 rounded-2xl bg-app-card px-5 py-4 text-[14px] text-app-text shadow-lg"
      >
        <Spinner />
        <span>{SIGNING_OUT_TEXT}</span>
      </div>
    </div>
  );
}
