import type { ReactNode } from "react";
import { GoogleIcon } from "../../common/components/icons";
import { LOGO_ASSET } from "./constants";

export function AuthCard({ children }: { children: ReactNode }) {
  return (
    <div className="flex min-h-screen items-center justify-center bg-app-bg p-6 text-app-text">
      <div className="w-full max-w-md rounded-2xl border border-app-border bg-app-card p-8 shadow-sm">
        {children}
      </div>
    </div>
  );
}

export function Logo() {
  return (
    <img src={LOGO_ASSET} alt="TavroNotes" className="mx-auto h-16 w-16" />
  );
}

export function FieldLabel({
  htmlFor,
  children,
}: {
  htmlFor: string;
  children: ReactNode;
}) {
  return (
    <label
      htmlFor={htmlFor}
      className="mb-1 block text-sm font-medium text-app-text"
    >
      {children}
      <span className="text-app-primary"> *</span>
    </label>
  );
}

export const inputClass =
  "w-full rounded-lg border border-app-border bg-white px-3 py-2 text-app-text outline-none focus:border-app-primary";

export const primaryButtonClass =
  "flex w-full items-center justify-center gap-2 rounded-lg bg-app-primary px-4 py-2.5 font-semibold text-white hover:bg-app-primary-dark disabled:opacity-60";

/** The divider and the Google button, which is not offered yet. */
export function OtherSignIn() {
  return (
    <>
      <div className="my-4 flex items-center gap-3 text-xs text-app-text-muted">
        <span className="h-px flex-1 bg-app-border" />
        or continue with
        <span className="h-px flex-1 bg-app-border" />
      </div>
      <button
        type="button"
        disabled
        title="Google sign-in is not available yet"
        className="flex w-full items-center justify-center gap-2 rounded-lg border border-app-border bg-white px-4 py-2.5 text-app-text-secondary opacity-60"
      >
        <GoogleIcon />
        Google
      </button>
    </>
  );
}
