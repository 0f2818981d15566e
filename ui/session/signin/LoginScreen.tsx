import { useCallback, useEffect, useState, type FormEvent } from "react";
import { Link, useNavigate } from "react-router-dom";
import { requestLogin, type VerifyOtpAnswer } from "../auth/authApi";
import { useAuthStore } from "../auth/authStore";
import { describeAuthError } from "./authErrors";
import { AuthErrorNotice } from "./AuthErrorNotice";
import {
  AuthCard,
  FieldLabel,
  Logo,
  OtherSignIn,
  inputClass,
  primaryButtonClass,
} from "./formParts";
import { OtpScreen } from "./OtpScreen";
import { clearPendingUserMode } from "./pendingUserMode";
import { navigateAfterSignIn } from "./signInNavigation";
import { Spinner } from "../../common/components/Spinner";
import { validateEmail } from "./validateEmail";

export function LoginScreen() {
  const navigate = useNavigate();
  const login = useAuthStore((s) => s.login);
  const [step, setStep] = useState<"email" | "otp">("email");
  const [email, setEmail] = useState("");
  const [sentTo, setSentTo] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [sending, setSending] = useState(false);

  useEffect(() => {
    void clearPendingUserMode();
  }, []);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    // The address is checked and sent without surrounding blanks.
    const address = email.trim();
    const check = validateEmail(address);
    if (!check.valid) {
      setError(check.error);
      return;
    }
    setError(null);
    setSending(true);
    try {
      await requestLogin(address);
      setSentTo(address);
      setStep("otp");
    } catch (failure) {
      setError(describeAuthError("Login", failure));
    } finally {
      setSending(false);
    }
  };

  const onVerified = useCallback(
    async ({ token, user }: VerifyOtpAnswer) => {
      await login(token, user);
      navigateAfterSignIn(navigate, user, { useShareLink: true });
    },
    [login, navigate],
  );

  if (step === "otp") {
    return (
      <OtpScreen
        email={sentTo}
        purpose="login"
        onBack={() => setStep("email")}
        onVerified={onVerified}
      />
    );
  }

  return (
    <AuthCard>
      <Logo />
      <p className="mb-6 mt-2 text-center text-sm text-app-text-secondary">
        Record • Transcribe • Summarize
      </p>
      <form
        noValidate
        onSubmit={(e) => void submit(e)}
        className="flex flex-col gap-4"
      >
        <div>
          <FieldLabel htmlFor="login-email">Email</FieldLabel>
          <input
            id="login-email"
            type="email"
            autoFocus
            placeholder="Enter your email"
            className={inputClass}
            value={email}
            onChange={(e) => {
              setEmail(e.target.value);
              setError(null);
            }}
          />
        </div>
        <AuthErrorNotice message={error} />
        <button type="submit" className={primaryButtonClass} disabled={sending}>
          {sending && <Spinner />}
          Sign In
        </button>
      </form>
      <OtherSignIn />
      <p className="mt-6 text-center text-sm text-app-text-secondary">
        Don&apos;t have an account?{" "}
        <Link to="/register" className="font-medium text-app-primary">
          Register
        </Link>
      </p>
    </AuthCard>
  );
}
