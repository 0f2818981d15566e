import {
  useCallback,
  useEffect,
  useRef,
  useState,
  type ClipboardEvent,
  type KeyboardEvent,
} from "react";
import { AlertDialog } from "../../common/alerts/AlertDialog";
import type { AlertType } from "../../common/alerts/alertStore";
import {
  BackArrowIcon,
  CheckCircleIcon,
  InfoIcon,
  MailIcon,
} from "../../common/components/icons";
import { resendOtp, verifyOtp, type VerifyOtpAnswer } from "../auth/authApi";
import type { OtpPurpose } from "../auth/userData";
import { describeAuthError, describeSignInSaveError } from "./authErrors";
import { AuthErrorNotice } from "./AuthErrorNotice";
import { OTP_LENGTH, OTP_RESEND_SECONDS } from "./constants";
import { AuthCard, primaryButtonClass } from "./formParts";
import { Spinner } from "../../common/components/Spinner";

export interface OtpScreenProps {
  email: string;
  purpose: OtpPurpose;
  onBack: () => void;
  onVerified: (answer: VerifyOtpAnswer) => Promise<void> | void;
}

const EMPTY = Array<string>(OTP_LENGTH).fill("");

function remainingSeconds(deadline: number): number {
  return Math.max(0, Math.round((deadline - Date.now()) / 1000));
}

export function formatCountdown(seconds: number): string {
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
}

/** Enter the 4-digit code that was e-mailed; resend after the countdown. */
export function OtpScreen({
  email,
  purpose,
  onBack,
  onVerified,
}: OtpScreenProps) {
  const [digits, setDigitsState] = useState<string[]>(EMPTY);
  // Focus moves before React draws again, so focus rules read the digits from here.
  const digitsRef = useRef<string[]>(EMPTY);
  const setDigits = useCallback((next: string[]) => {
    digitsRef.current = next;
    setDigitsState(next);
  }, []);
  const [error, setError] = useState<string | null>(null);
  const [verifying, setVerifying] = useState(false);
  const [sending, setSending] = useState(false);
  const [deadline, setDeadline] = useState(
    () => Date.now() + OTP_RESEND_SECONDS * 1000,
  );
  const [remaining, setRemaining] = useState(OTP_RESEND_SECONDS);
  const [dialog, setDialog] = useState<{
    type: AlertType;
    title: string;
    message: string;
  } | null>(null);
  const boxes = useRef<(HTMLInputElement | null)[]>([]);
  const verifyingRef = useRef(false);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  useEffect(() => {
    boxes.current[0]?.focus();
  }, []);

  useEffect(() => {
    setRemaining(remainingSeconds(deadline));
    const timer = window.setInterval(() => {
      const left = remainingSeconds(deadline);
      setRemaining(left);
      if (left === 0) window.clearInterval(timer);
    }, 1000);
    return () => window.clearInterval(timer);
  }, [deadline]);

  const focusBox = (index: number) => boxes.current[index]?.focus();

  const verify = useCallback(
    async (code: string) => {
      if (verifyingRef.current) return;
      verifyingRef.current = true;
      setError(null);
      setVerifying(true);
      try {
        let answer: VerifyOtpAnswer;
        try {
          answer = await verifyOtp(email, code, purpose);
        } catch (failure) {
          if (mounted.current) {
            setError(describeAuthError("Verify OTP", failure));
            setDigits(EMPTY);
            focusBox(0);
          }
          return;
        }
        try {
          await onVerified(answer);
        } catch (failure) {
          console.error("[auth] could not keep the verified sign-in:", failure);
          if (mounted.current) setError(describeSignInSaveError(failure));
        }
      } finally {
        verifyingRef.current = false;
        if (mounted.current) setVerifying(false);
      }
    },
    [email, purpose, onVerified, setDigits],
  );

  const fill = (index: number, text: string) => {
    const typed = text.replace(/\D/g, "");
    const next = [...digitsRef.current];
    if (typed.length > 1) {
      let last = index;
      for (let k = 0; k < typed.length && index + k < OTP_LENGTH; k++) {
        next[index + k] = typed[k];
        last = index + k;
      }
      setDigits(next);
      setError(null);
      focusBox(Math.min(last + 1, OTP_LENGTH - 1));
      if (next.every((d) => d !== "")) void verify(next.join(""));
      return;
    }
    next[index] = typed;
    setDigits(next);
    setError(null);
    if (typed) {
      if (index < OTP_LENGTH - 1) focusBox(index + 1);
      else if (next.every((d) => d !== "")) void verify(next.join(""));
    }
  };

  const onPaste = (index: number, event: ClipboardEvent<HTMLInputElement>) => {
    const text = event.clipboardData.getData("text");
    if (text.replace(/\D/g, "").length > 1) {
      event.preventDefault();
      fill(index, text);
    }
  };

  const onKeyDown = (index: number, event: KeyboardEvent<HTMLInputElement>) => {
    if (
      event.key === "Backspace" &&
      digitsRef.current[index] === "" &&
      index > 0
    ) {
      event.preventDefault();
      focusBox(index - 1);
    }
  };

  const onFocus = (index: number) => {
    const firstEmpty = digitsRef.current.findIndex((d) => d === "");
    if (firstEmpty >= 0 && index > firstEmpty) focusBox(firstEmpty);
  };

  const resend = async () => {
    if (remaining > 0 || sending) return;
    setError(null);
    setSending(true);
    try {
      await resendOtp(email, purpose);
      if (!mounted.current) return;
      setDigits(EMPTY);
      focusBox(0);
      setDeadline(Date.now() + OTP_RESEND_SECONDS * 1000);
      setRemaining(OTP_RESEND_SECONDS);
      setDialog({
        type: "success",
        title: "Success",
        message: "OTP has been resent to your email",
      });
    } catch (failure) {
      if (mounted.current) {
        setDialog({
          type: "error",
          title: "Error",
          message: describeAuthError("Resend OTP", failure),
        });
      }
    } finally {
      if (mounted.current) setSending(false);
    }
  };

  const complete = digits.every((d) => d !== "");
  const boxTone = (digit: string) =>
    error
      ? "border-red-500 text-red-600"
      : digit
        ? "border-app-primary bg-app-primary/5"
        : "border-app-border";

  return (
    <AuthCard>
      <button
        type="button"
        aria-label="Back"
        className="mb-4 text-app-text hover:text-app-primary"
        onClick={onBack}
      >
        <BackArrowIcon />
      </button>
      <div className="flex flex-col items-center gap-2 text-center">
        <span className="text-app-primary">
          <MailIcon size={48} />
        </span>
        <h1 className="text-2xl font-bold">Verify Your Email</h1>
        <p className="text-sm text-app-text-secondary">
          We&apos;ve sent a 4-digit code to
          <br />
          <strong className="text-app-text">{email}</strong>
        </p>
      </div>
      <div className="my-6 flex justify-center gap-3">
        {digits.map((digit, index) => (
          <input
            key={index}
            ref={(el) => {
              boxes.current[index] = el;
            }}
            aria-label={`Digit ${index + 1}`}
            inputMode="numeric"
            maxLength={4}
            value={digit}
            className={`h-16 w-16 rounded-xl border-2 text-center text-2xl font-semibold outline-none ${boxTone(digit)}`}
            onChange={(e) => fill(index, e.target.value)}
            onPaste={(e) => onPaste(index, e)}
            onKeyDown={(e) => onKeyDown(index, e)}
            onFocus={() => onFocus(index)}
          />
        ))}
      </div>
      <AuthErrorNotice message={error} />
      <button
        type="button"
        className={`${primaryButtonClass} mt-4`}
        disabled={verifying || !complete}
        onClick={() => void verify(digits.join(""))}
      >
        {verifying ? <Spinner /> : <CheckCircleIcon />}
        Verify OTP
      </button>
      <div className="mt-4 text-center text-sm text-app-text-secondary">
        {remaining > 0 ? (
          <span>Resend code in {formatCountdown(remaining)}</span>
        ) : (
          <button
            type="button"
            className="font-medium text-app-primary disabled:opacity-60"
            disabled={sending}
            onClick={() => void resend()}
          >
            {sending ? "Sending..." : "Resend OTP"}
          </button>
        )}
      </div>
      <p className="mt-4 flex items-center justify-center gap-1 text-xs text-app-text-muted">
        <InfoIcon />
        Didn&apos;t receive the code? Check your spam folder or try resending.
      </p>
      {dialog && (
        <AlertDialog
          type={dialog.type}
          title={dialog.title}
          message={dialog.message}
          onClose={() => setDialog(null)}
          buttons={[
            { label: "OK", style: "primary", onClick: () => setDialog(null) },
          ]}
        />
      )}
    </AuthCard>
  );
}
