import { FileText } from "lucide-react";
import { useState, type MouseEvent } from "react";
import { openUrl } from "../../native/opener";
import { SITE_URL } from "../siteLinks";

export interface TermsModalProps {
  visible: boolean;
  onAccept: () => void;
}

/** Asks the user to accept the terms before using the program; it cannot be dismissed. */
export function TermsModal({ visible, onAccept }: TermsModalProps) {
  const [agreed, setAgreed] = useState(false);
  if (!visible) return null;
  const openPage = (path: string) => (event: MouseEvent) => {
    event.stopPropagation();
    event.preventDefault();
    void openUrl(`${SITE_URL}${path}`).catch(() => undefined);
  };
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 p-5">
      <div
        role="dialog"
        aria-label="Terms & Conditions"
        className="w-full max-w-md rounded-2xl bg-app-card p-6 shadow-xl"
      >
        <div className="mb-3 flex justify-center text-app-primary">
          <FileText size={40} />
        </div>
        <h2 className="text-center text-xl font-semibold text-app-text">
          Terms &amp; Conditions
        </h2>
        <p className="mt-2 text-center text-sm text-app-text-secondary">
          Please review and accept our Terms and Conditions and Privacy Policy
          to continue using the app.
        </p>
        <div
          role="checkbox"
          aria-checked={agreed}
          tabIndex={0}
          className="mt-4 flex cursor-pointer items-start gap-2 text-sm text-app-text"
          onClick={() => setAgreed((v) => !v)}
          onKeyDown={(e) => {
            if (e.key === " " || e.key === "Enter") {
              e.preventDefault();
              setAgreed((v) => !v);
            }
          }}
        >
          <span
            className={`mt-0.5 h-4 w-4 shrink-0 rounded border ${agreed ? "border-app-primary bg-app-primary" : "border-app-border bg-white"}`}
          />
          <span>
            I have read and agree to the{" "}
            <a href="#" className="underline" onClick={openPage("/terms")}>
              Terms and Conditions
            </a>{" "}
            and{" "}
            <a
              href="#"
              className="underline"
              onClick={openPage("/privacy-policy")}
            >
              Privacy Policy
            </a>
          </span>
        </div>
        <button
          type="button"
          disabled={!agreed}
          className="mt-5 w-full rounded-lg bg-app-primary px-4 py-2.5 font-semibold text-white hover:bg-app-primary-dark disabled:opacity-60"
          onClick={onAccept}
        >
          Accept &amp; Continue
        </button>
      </div>
    </div>
  );
}
