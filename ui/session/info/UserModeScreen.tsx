import { useCallback, useEffect, useState } from "react";
import { useNavigate, useSearchParams } from "react-router-dom";
import { Check } from "lucide-react";
import { openUrl } from "../../native/opener";
import { AlertDialog } from "../../common/alerts/AlertDialog";
import { PageHeader } from "../../common/components/PageHeader";
import { useAuthStore } from "../auth/authStore";
import { effectivePlan, isEnterpriseAdmin } from "../auth/roles";
import { contactUsRoute } from "../siteLinks";
import {
  DEFAULT_ENTERPRISE_MAX_USERS,
  enterpriseContactPreset,
  type UserModeKey,
} from "../signin/constants";
import { Spinner } from "../../common/components/Spinner";
import {
  SelectPlanError,
  fetchPlans,
  selectPlan,
  userModeFeatures,
  type UserMode,
} from "../signin/userModes";
import {
  failureDialog,
  type FailureDialog,
} from "../signin/UserModeOnboarding";

interface ModeFailure extends FailureDialog {
  contact: boolean;
  maxUsers: number | null;
}

function modeKey(key: string): UserModeKey {
  return key === "free" ? "free" : "enterprise";
}

export function UserModeScreen() {
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const onboarding = Boolean(params.get("onboarding"));
  const token = useAuthStore((s) => s.token);
  const user = useAuthStore((s) => s.user);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [plans, setPlans] = useState<UserMode[]>([]);
  const [contactUrl, setContactUrl] = useState<string | null>(null);
  const [running, setRunning] = useState<string | null>(null);
  const [failure, setFailure] = useState<ModeFailure | null>(null);

  const load = useCallback(async () => {
    if (!useAuthStore.getState().token) return;
    setLoading(true);
    setError(null);
    try {
      const answer = await fetchPlans();
      setPlans(Array.isArray(answer?.plans) ? answer.plans : []);
      setContactUrl(answer?.contact_us_url ?? null);
    } catch (failure) {
      setError(
        failure instanceof Error && failure.message
          ? failure.message
          : "Could not load user modes.",
      );
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    if (token) void load();
  }, [token, load]);

  const enterpriseMax =
    plans.find((p) => p.key !== "free")?.max_users ??
    DEFAULT_ENTERPRISE_MAX_USERS;
  // Every administrator the roles recognise (the role name included) may choose for the organisation.
  const memberWithoutRights =
    effectivePlan(user) === "enterprise" && !isEnterpriseAdmin(user);

  const openContactForm = (count?: number | null) => {
    setFailure(null);
    navigate(
      contactUsRoute(
        "inquiry",
        enterpriseContactPreset(
          count ?? enterpriseMax ?? DEFAULT_ENTERPRISE_MAX_USERS,
        ),
      ),
    );
  };

  const choose = async (key: string) => {
    const { token: current, setToken, refreshUser } = useAuthStore.getState();
    if (!current || running) return;
    setRunning(key);
    try {
      const answer = await selectPlan(modeKey(key));
      if (typeof answer?.token === "string") await setToken(answer.token);
      await refreshUser();
      navigate("/", { replace: true });
    } catch (error) {
      const planError = error instanceof SelectPlanError ? error : null;
      setFailure({
        ...failureDialog(error),
        contact: planError
          ? planError.contactUsRequired ||
            planError.code === "CONTACT_US_REQUIRED"
          : false,
        maxUsers: planError?.maxUsers ?? null,
      });
    } finally {
      setRunning(null);
    }
  };

  const own = effectivePlan(user);
  return (
    <div className="flex flex-col">
      <PageHeader title={onboarding ? "Choose User Mode" : "User Mode"} />
      <div className="mx-auto flex w-full max-w-[36rem] flex-col gap-4 py-5">
        <p className="text-[14px] text-app-text-secondary">
          {onboarding
            ? "Both modes are free. Pick Individual for yourself, or Enterprise for a team."
            : "Your user mode is chosen when you sign up. An Enterprise organization can add more users by contacting us."}
        </p>
        {loading ? (
          <div className="flex justify-center py-8">
            <Spinner size={28} />
          </div>
        ) : error ? (
          <div className="flex flex-col items-center gap-2 py-6 text-center">
            <p className="text-[14px] text-app-primary-dark">{error}</p>
            <button
              type="button"
              className="text-[14px] font-semibold text-app-primary underline"
              onClick={() => void load()}
            >
              Try Again
            </button>
            {onboarding && (
              <button
                type="button"
                className="text-[14px] text-app-text-secondary underline"
                onClick={() => navigate("/", { replace: true })}
              >
                Continue with Individual
              </button>
            )}
          </div>
        ) : (
          plans.map((plan) => {
            const free = plan.key === "free";
            const current = !onboarding && own === modeKey(plan.key);
            return (
              <div
                key={plan.key}
                data-testid={`user-mode-${plan.key}`}
                className={`rounded-2xl border bg-app-card p-5 ${
                  current ? "border-2 border-app-primary" : "border-app-border"
                }`}
              >
                <div className="flex items-center justify-between">
                  <h2 className="text-[18px] font-bold text-app-text">
                    {free ? "Individual" : "Enterprise"}
                  </h2>
                  {current && (
                    <span className="rounded-full bg-app-primary px-2 py-0.5 text-[11px] font-semibold text-white">
                      Current mode
                    </span>
                  )}
                </div>
                <p className="mt-1 text-[13px] text-app-text-secondary">
                  {plan.max_users === 1
                    ? "1 user"
                    : `Up to ${plan.max_users} users`}
                </p>
                <p className="text-[13px] text-app-text-secondary">
                  No payment required
                </p>
                <ul className="mt-3 flex flex-col gap-1">
                  {userModeFeatures(modeKey(plan.key)).map((line) => (
                    <li
                      key={line}
                      className="flex items-start gap-2 text-[13px]"
                    >
                      <Check
                        size={16}
                        color="#FF6B6B"
                        className="mt-0.5 shrink-0"
                      />
                      <span>{line}</span>
                    </li>
                  ))}
                </ul>
                {onboarding && (
                  <button
                    type="button"
                    disabled={
                      running !== null || (!free && memberWithoutRights)
                    }
                    onClick={() => void choose(plan.key)}
                    className="mt-4 flex min-h-[44px] w-full items-center justify-center rounded-xl bg-app-primary font-semibold text-white disabled:opacity-60"
                  >
                    {running === plan.key ? (
                      <Spinner />
                    ) : free ? (
                      "Continue with Individual"
                    ) : (
                      "Choose Enterprise"
                    )}
                  </button>
                )}
                {!free && memberWithoutRights && (
                  <p className="mt-2 text-[12px] text-app-text-secondary">
                    Your organization's admin manages its user mode.
                  </p>
                )}
                {!free && (
                  <button
                    type="button"
                    className="mt-3 text-[13px] font-medium text-app-primary underline"
                    onClick={() => openContactForm(plan.max_users)}
                  >
                    Need more than {plan.max_users} users? Contact Us
                  </button>
                )}
              </div>
            );
          })
        )}
        {contactUrl && !loading && (
          <button
            type="button"
            className="text-center text-[12px] text-app-text-secondary underline"
            onClick={() =>
              void openUrl(contactUrl).catch((e: unknown) =>
                console.warn("[userMode] could not open the contact page:", e),
              )
            }
          >
            Questions about user modes? {contactUrl.replace(/^https?:\/\//, "")}
          </button>
        )}
      </div>
      {failure && (
        <AlertDialog
          type={failure.type}
          title={failure.title}
          message={failure.message}
          buttons={[
            {
              label: "Close",
              style: "secondary",
              onClick: () => setFailure(null),
            },
            ...(failure.contact
              ? [
                  {
                    label: "Contact Us",
                    style: "primary" as const,
                    onClick: () => openContactForm(failure.maxUsers),
                  },
                ]
              : []),
          ]}
          onClose={() => setFailure(null)}
        />
      )}
    </div>
  );
}
