import { useCallback, useEffect, useRef, useState } from "react";
import { useLocation, useNavigate } from "react-router-dom";
import { AlertDialog } from "../../common/alerts/AlertDialog";
import type { AlertType } from "../../common/alerts/alertStore";
import { useAuthStore } from "../auth/authStore";
import { openContactUs } from "../siteLinks";
import {
  USER_MODE_FAILED_TEXT,
  enterpriseContactPreset,
  type UserModeKey,
} from "./constants";
import { clearPendingUserMode, takePendingUserMode } from "./pendingUserMode";
import type { HomeNavigationState } from "./signInNavigation";
import {
  SelectPlanError,
  fetchPlans,
  selectPlan,
  userModeOptions,
  type UserMode,
} from "./userModes";
import { UserModeSheet } from "./UserModeSheet";

const ONBOARDING_INTRO =
  "Welcome, you're signed in. Both modes are free. Pick Individual for yourself, or Enterprise for a team.";
const API_KEY_PATTERN = /api key/i;

// Survives Home being drawn anew: the user for whom the sheet is open.
let onboardingUserId: string | null = null;
// Navigation entries whose request to choose a mode was handled already.
const handledEntries = new Set<string>();

export function resetUserModeOnboardingForTest(): void {
  onboardingUserId = null;
  handledEntries.clear();
}

export interface FailureDialog {
  type: AlertType;
  title: string;
  message: string;
}

export function failureDialog(error: unknown): FailureDialog {
  const planError = error instanceof SelectPlanError ? error : null;
  const contact = planError
    ? planError.contactUsRequired || planError.code === "CONTACT_US_REQUIRED"
    : false;
  const text =
    planError?.details ||
    (error instanceof Error ? error.message : "") ||
    USER_MODE_FAILED_TEXT;
  return {
    type: contact ? "info" : "error",
    title: contact ? "Contact Us" : "User Mode Not Chosen",
    message: API_KEY_PATTERN.test(text) ? USER_MODE_FAILED_TEXT : text,
  };
}

/** Asks a newly signed-in user for the user mode, or applies the one chosen while registering. */
export function UserModeOnboarding() {
  const location = useLocation();
  const navigate = useNavigate();
  const user = useAuthStore((s) => s.user);
  const userId =
    user?.id === undefined || user?.id === null ? null : String(user.id);
  const [visible, setVisible] = useState(
    () => userId !== null && onboardingUserId === userId,
  );
  const [selected, setSelected] = useState<UserModeKey | null>(null);
  const [submitting, setSubmitting] = useState(false);
  const [plans, setPlans] = useState<UserMode[] | null>(null);
  const [plansLoaded, setPlansLoaded] = useState(false);
  const [dialog, setDialog] = useState<FailureDialog | null>(null);
  const previousUserId = useRef(userId);

  const loadPlans = useCallback(async () => {
    try {
      const answer = await fetchPlans();
      setPlans(Array.isArray(answer?.plans) ? answer.plans : null);
      setPlansLoaded(true);
    } catch (error) {
      console.warn(
        "[Home] Could not load user modes:",
        error instanceof Error ? error.message : String(error),
      );
    }
  }, []);

  const options = userModeOptions(plans);
  const enterpriseMax =
    options.find((o) => o.key === "enterprise")?.maxUsers ?? 0;

  const applyUserMode = useCallback(
    async (mode: UserModeKey) => {
      const { token, setToken, refreshUser } = useAuthStore.getState();
      if (!token) return;
      setSubmitting(true);
      try {
        const answer = await selectPlan(mode);
        if (typeof answer?.token === "string") await setToken(answer.token);
        await clearPendingUserMode();
        onboardingUserId = null;
        await refreshUser();
        setVisible(false);
      } catch (error) {
        await clearPendingUserMode();
        setSelected(mode);
        onboardingUserId = userId;
        setVisible(true);
        setDialog(failureDialog(error));
      } finally {
        setSubmitting(false);
      }
    },
    [userId],
  );

  // A different account (or none) closes a sheet opened for someone else.
  useEffect(() => {
    if (previousUserId.current === userId) return;
    previousUserId.current = userId;
    onboardingUserId = null;
    setVisible(false);
  }, [userId]);

  useEffect(() => {
    const state = location.state as HomeNavigationState | null;
    if (!state?.chooseUserMode || handledEntries.has(location.key) || !user)
      return;
    handledEntries.add(location.key);
    navigate(location.pathname, { replace: true, state: null });
    void (async () => {
      await loadPlans();
      const pending = await takePendingUserMode(
        typeof user.email === "string" ? user.email : null,
      );
      if (pending) {
        await applyUserMode(pending);
        return;
      }
      setSelected(null);
      onboardingUserId = userId;
      setVisible(true);
    })();
  }, [location, navigate, user, userId, loadPlans, applyUserMode]);

  useEffect(() => {
    if (visible && !plansLoaded) void loadPlans();
  }, [visible, plansLoaded, loadPlans]);

  return (
    <>
      <UserModeSheet
        visible={visible}
        variant="onboarding"
        options={options}
        selected={selected}
        onSelect={setSelected}
        onContinue={() => selected && void applyUserMode(selected)}
        submitting={submitting}
        intro={ONBOARDING_INTRO}
        onContactUs={() => {
          setVisible(false);
          openContactUs("inquiry", enterpriseContactPreset(enterpriseMax));
        }}
      />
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
    </>
  );
}
