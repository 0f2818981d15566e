import { useState } from "react";
import { describeError } from "../api/errorText";
import { acceptTerms } from "../auth/authApi";
import { useAuthStore } from "../auth/authStore";
import { AlertDialog } from "../../common/alerts/AlertDialog";
import { TermsModal } from "./TermsModal";
import { UserModeOnboarding } from "./UserModeOnboarding";

/**
 * What Home asks of a signed-in user before anything else: accepting the terms, then (for a new
 * account) choosing the user mode. Home draws this once at the end of its page.
 */
export function SessionPrompts() {
  const user = useAuthStore((s) => s.user);
  const updateUser = useAuthStore((s) => s.updateUser);
  const [error, setError] = useState<string | null>(null);
  const termsPending = user !== null && user.tandc === false;

  const accept = async () => {
    try {
      const answer = await acceptTerms();
      await updateUser({
        tandc: answer?.tandc ?? true,
        tandc_ts: answer?.tandc_ts ?? null,
      });
    } catch (failure) {
      setError(
        describeError(failure, "Could not accept the terms. Please try again."),
      );
    }
  };

  return (
    <>
      <TermsModal visible={termsPending} onAccept={() => void accept()} />
      <UserModeOnboarding />
      {error && (
        <AlertDialog
          type="error"
          title="Error"
          message={error}
          onClose={() => setError(null)}
          buttons={[
            { label: "OK", style: "primary", onClick: () => setError(null) },
          ]}
        />
      )}
    </>
  );
}
