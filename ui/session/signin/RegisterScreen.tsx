import { ChevronDown } from "lucide-react";
import {
  useCallback,
  useEffect,
  useMemo,
  useState,
  type FormEvent,
} from "react";
import { Link, useNavigate } from "react-router-dom";
import { openUrl } from "../../native/opener";
import { registerAccount, type VerifyOtpAnswer } from "../auth/authApi";
import { useAuthStore } from "../auth/authStore";
import { siteContactUrl } from "../siteLinks";
import { describeAuthError } from "./authErrors";
import { AuthErrorNotice } from "./AuthErrorNotice";
import { USER_MODE_NAMES, type UserModeKey } from "./constants";
import {
  AuthCard,
  FieldLabel,
  OtherSignIn,
  inputClass,
  primaryButtonClass,
} from "./formParts";
import { OtpScreen } from "./OtpScreen";
import { clearPendingUserMode, savePendingUserMode } from "./pendingUserMode";
import { navigateAfterSignIn } from "./signInNavigation";
import { Spinner } from "../../common/components/Spinner";
import { fetchPlans, userModeOptions, type UserMode } from "./userModes";
import { UserModeSheet } from "./UserModeSheet";

const PICKER_INTRO =
  "Both modes are free. Pick Individual for yourself, or Enterprise for a team.";

export function RegisterScreen() {
  const navigate = useNavigate();
  const login = useAuthStore((s) => s.login);
  const [step, setStep] = useState<"form" | "otp">("form");
  const [name, setName] = useState("");
  const [email, setEmail] = useState("");
  const [sentTo, setSentTo] = useState("");
  const [mode, setMode] = useState<UserModeKey | null>(null);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [sending, setSending] = useState(false);
  const [plans, setPlans] = useState<UserMode[] | null>(null);
  const [contactUrl, setContactUrl] = useState(siteContactUrl());

  useEffect(() => {
    let live = true;
    fetchPlans()
      .then((answer) => {
        if (!live) return;
        setPlans(Array.isArray(answer?.plans) ? answer.plans : null);
        if (answer?.contact_us_url) setContactUrl(answer.contact_us_url);
      })
      .catch((failure: unknown) => {
        console.warn(
          "[Register] Could not load user modes:",
          failure instanceof Error ? failure.message : String(failure),
        );
      });
    void clearPendingUserMode();
    return () => {
      live = false;
    };
  }, []);

  const options = useMemo(() => userModeOptions(plans), [plans]);
  const enterprise = options.find((o) => o.key === "enterprise");

  const choose = (key: UserModeKey) => {
    setMode(key);
    setPickerOpen(false);
    setError(null);
    void savePendingUserMode(key);
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!mode) {
      setError("Please choose a user mode");
      return;
    }
    const address = email.trim();
    void savePendingUserMode(mode, address);
    setError(null);
    setSending(true);
    try {
      await registerAccount(name, address);
      setSentTo(address);
      setStep("otp");
    } catch (failure) {
      setError(describeAuthError("Register", failure));
    } finally {
      setSending(false);
    }
  };

  const onVerified = useCallback(
    async ({ token, user }: VerifyOtpAnswer) => {
      await login(token, user);
      navigateAfterSignIn(navigate, user, { useShareLink: false });
    },
    [login, navigate],
  );

  if (step === "otp") {
    return (
      <OtpScreen
        email={sentTo}
        purpose="signup"
        onBack={() => setStep("form")}
        onVerified={onVerified}
      />
    );
  }

  return (
    <AuthCard>
      <h1 className="text-center text-2xl font-bold">Create Account</h1>
      <p className="mb-6 mt-1 text-center text-sm text-app-text-secondary">
        Sign up to start recording
      </p>
      <form onSubmit={(e) => void submit(e)} className="flex flex-col gap-4">
        <div>
          <FieldLabel htmlFor="register-name">Name</FieldLabel>
          <input
            id="register-name"
            required
            autoFocus
            placeholder="Enter your name"
            className={inputClass}
            value={name}
            onChange={(e) => setName(e.target.value)}
          />
        </div>
        <div>
          <FieldLabel htmlFor="register-email">Email</FieldLabel>
          <input
            id="register-email"
            type="email"
            required
            placeholder="Enter your email"
            className={inputClass}
            value={email}
            onChange={(e) => setEmail(e.target.value)}
          />
        </div>
        <div>
          <div className="flex items-center justify-between">
            <FieldLabel htmlFor="register-mode">User mode</FieldLabel>
            <span className="text-xs text-app-text-muted">
              Both modes are free
            </span>
          </div>
          <button
            id="register-mode"
            type="button"
            className={`${inputClass} flex items-center justify-between text-left`}
            onClick={() => setPickerOpen(true)}
          >
            {mode ? (
              USER_MODE_NAMES[mode]
            ) : (
              <span className="text-app-text-muted">Choose user mode</span>
            )}
            <ChevronDown size={18} />
          </button>
          {mode === "enterprise" && enterprise && (
            <p className="mt-2 text-sm text-app-text-secondary">
              Need more than {enterprise.maxUsers} users?{" "}
              <button
                type="button"
                className="font-medium text-app-primary"
                onClick={() => void openUrl(contactUrl).catch(() => undefined)}
              >
                Contact Us
              </button>
            </p>
          )}
        </div>
        <AuthErrorNotice message={error} />
        <button type="submit" className={primaryButtonClass} disabled={sending}>
          {sending && <Spinner />}
          Sign Up
        </button>
      </form>
      <OtherSignIn />
      <p className="mt-6 text-center text-sm text-app-text-secondary">
        Already have an account?{" "}
        <Link to="/login" className="font-medium text-app-primary">
          Login
        </Link>
      </p>
      <UserModeSheet
        visible={pickerOpen}
        variant="picker"
        options={options}
        selected={mode}
        onSelect={choose}
        onClose={() => setPickerOpen(false)}
        intro={PICKER_INTRO}
      />
    </AuthCard>
  );
}
