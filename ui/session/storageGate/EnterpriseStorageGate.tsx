import {
  useCallback,
  useEffect,
  useRef,
  useState,
  type ReactNode,
} from "react";
import { useNavigate } from "react-router-dom";
import { AlertCircle, HardDrive } from "lucide-react";
import { getCurrentWindow } from "../../native/window";
import { fetchUserData } from "../auth/authApi";
import { useAuthStore } from "../auth/authStore";
import { ORG_STORAGE_GB } from "../signin/constants";
import { Spinner } from "../../common/components/Spinner";
import {
  isConsoleOpenRecent,
  markConsoleAutoOpened,
  openEnterpriseConsole,
  wasConsoleAutoOpenedFor,
} from "../storage/enterpriseConsole";
import { needsStorageSetup } from "../storage/saveDestination";
import {
  FOCUS_RECHECK_DELAY_MS,
  USER_RECORD_READ_TIMEOUT_MS,
  createSingleFlight,
  type StorageSetupRead,
} from "./pollStorageSetup";
import { STORAGE_GATE_TEXT } from "./storageGateText";

export type StorageGateState =
  | "finishing"
  | "idle"
  | "needsChoice"
  | "networkError"
  | "consoleFailed"
  | "opening";

/** Stops an organisation administrator until the organisation's storage has been chosen. */
export function EnterpriseStorageGate() {
  const token = useAuthStore((s) => s.token);
  const user = useAuthStore((s) => s.user);
  const active = Boolean(token) && needsStorageSetup(user, token);
  return active ? <ActiveStorageGate /> : null;
}

/** Mounted only while the gate is active, so closing it drops the generation, runner and flags. */
function ActiveStorageGate() {
  const navigate = useNavigate();
  const signingOut = useAuthStore((s) => s.signingOut);
  const [state, setState] = useState<StorageGateState>("finishing");
  const generation = useRef(0);
  const runner = useRef(createSingleFlight());
  const autoOpenFailed = useRef(false);

  const autoOpen = useCallback(async () => {
    const { token, user } = useAuthStore.getState();
    if (!token || !user || !needsStorageSetup(user, token)) return;
    const key =
      user.id === undefined || user.id === null ? "" : String(user.id);
    if (wasConsoleAutoOpenedFor(key) || isConsoleOpenRecent()) return;
    markConsoleAutoOpened(key);
    const result = await openEnterpriseConsole(token, user.console_url);
    if (result === "failed") autoOpenFailed.current = true;
  }, []);

  const check = useCallback(async () => {
    const token = useAuthStore.getState().token;
    if (!token) return;
    const mine = generation.current;
    const isCancelled = () =>
      generation.current !== mine || !useAuthStore.getState().token;
    setState("finishing");
    const outcome = await runner.current.start({
      isCancelled,
      read: async (): Promise<StorageSetupRead> => {
        try {
          const answer = await fetchUserData(USER_RECORD_READ_TIMEOUT_MS);
          if (isCancelled()) return { ok: false, storageSetupRequired: false };
          const empty =
            !answer ||
            (typeof answer === "object" && Object.keys(answer).length === 0);
          if (!empty) await useAuthStore.getState().updateUser(answer);
          return {
            ok: true,
            storageSetupRequired: answer?.storage_setup_required === true,
          };
        } catch (error) {
          console.warn(
            "[EnterpriseStorageGate] Could not read user_data:",
            error,
          );
          return { ok: false, storageSetupRequired: false };
        }
      },
      onRead: async (result) => {
        if (result.ok && result.storageSetupRequired) await autoOpen();
      },
    });
    if (isCancelled()) return;
    if (outcome === "needsChoice") {
      if (autoOpenFailed.current) {
        autoOpenFailed.current = false;
        setState("consoleFailed");
      } else {
        setState("needsChoice");
      }
    } else if (outcome === "networkError") {
      setState("networkError");
    } else {
      setState("idle");
    }
  }, [autoOpen]);

  const chooseStorage = useCallback(async () => {
    const { token, user } = useAuthStore.getState();
    if (!token) return;
    setState("opening");
    const result = await openEnterpriseConsole(token, user?.console_url);
    if (result === "failed") setState("consoleFailed");
    else void check();
  }, [check]);

  useEffect(() => {
    void check();
    const gen = generation;
    return () => {
      // Closing the gate drops whatever a running poll still brings.
      gen.current++;
      runner.current = createSingleFlight();
      autoOpenFailed.current = false;
    };
  }, [check]);

  useEffect(() => {
    let pending: ReturnType<typeof setTimeout> | null = null;
    const cancelPending = () => {
      if (pending !== null) clearTimeout(pending);
      pending = null;
    };
    let unlisten: (() => void) | null = null;
    let closed = false;
    getCurrentWindow()
      .onFocusChanged((focused) => {
        cancelPending();
        if (focused)
          pending = setTimeout(() => {
            pending = null;
            void check();
          }, FOCUS_RECHECK_DELAY_MS);
      })
      .then((stop) => {
        if (closed) stop();
        else unlisten = stop;
      })
      .catch((error: unknown) =>
        console.warn("[EnterpriseStorageGate] focus listener failed:", error),
      );
    document.addEventListener("pointerdown", cancelPending, true);
    return () => {
      closed = true;
      cancelPending();
      unlisten?.();
      document.removeEventListener("pointerdown", cancelPending, true);
    };
  }, [check]);

  const logOut = async () => {
    await useAuthStore.getState().logout();
    navigate("/login", { replace: true });
  };

  const statusText =
    state === "needsChoice"
      ? STORAGE_GATE_TEXT.notChosen
      : state === "networkError"
        ? STORAGE_GATE_TEXT.networkError
        : state === "consoleFailed"
          ? STORAGE_GATE_TEXT.consoleFailed
          : null;
  const opening = state === "opening";

  return (
    <div
      data-testid="enterprise-storage-gate"
      className="fixed inset-0 z-[100] flex items-center justify-center bg-app-bg px-6"
    >
      <div className="flex w-full max-w-[28rem] flex-col items-center text-center">
        <div className="flex h-[72px] w-[72px] items-center justify-center rounded-full bg-[#FFF1F1]">
          <HardDrive size={32} color="#FF6B6B" />
        </div>
        <h1 className="mt-5 text-[22px] font-bold text-app-text">
          {STORAGE_GATE_TEXT.title}
        </h1>
        <p className="mt-3 text-[14px] text-app-text-secondary">
          Before you can record or use TavroNotes, choose where your
          organization's recordings are saved: TavroDrive ({ORG_STORAGE_GB} GB
          for the whole organization), Google Drive or OneDrive.
        </p>
        <p className="mt-2 text-[14px] text-app-text-secondary">
          This is done once, in the Enterprise Console.
        </p>
        {statusText && (
          <div
            role="status"
            className="mt-5 flex w-full items-center gap-2 rounded-xl bg-[#FFF1F1] px-4 py-3 text-left text-[13px] text-app-text"
          >
            <AlertCircle size={18} color="#E85D4F" className="shrink-0" />
            <span>{statusText}</span>
          </div>
        )}
        {state === "finishing" ? (
          <div
            aria-live="polite"
            className="mt-6 flex items-center gap-2 text-[14px] text-app-text-secondary"
          >
            <Spinner />
            <span>{STORAGE_GATE_TEXT.finishing}</span>
          </div>
        ) : state === "networkError" ? (
          <div className="mt-6 flex w-full flex-col gap-3">
            <GateButton primary onClick={() => void check()}>
              {STORAGE_GATE_TEXT.tryAgain}
            </GateButton>
            <GateButton onClick={() => void chooseStorage()}>
              {STORAGE_GATE_TEXT.chooseStorage}
            </GateButton>
          </div>
        ) : (
          <div className="mt-6 flex w-full flex-col gap-3">
            <GateButton
              primary
              disabled={opening}
              onClick={() => void chooseStorage()}
            >
              {opening ? <Spinner /> : STORAGE_GATE_TEXT.chooseStorage}
            </GateButton>
            <GateButton disabled={opening} onClick={() => void check()}>
              {STORAGE_GATE_TEXT.checkAgain}
            </GateButton>
          </div>
        )}
        <button
          type="button"
          disabled={signingOut}
          className="mt-4 text-[14px] font-medium text-app-text-secondary underline disabled:opacity-60"
          onClick={() => void logOut()}
        >
          {STORAGE_GATE_TEXT.logOut}
        </button>
      </div>
    </div>
  );
}

function GateButton({
  primary = false,
  disabled = false,
  onClick,
  children,
}: {
  primary?: boolean;
  disabled?: boolean;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      disabled={disabled}
      onClick={onClick}
      className={`flex min-h-[48px] w-full items-center justify-center rounded-2xl px-5 text-[15px] font-semibold disabled:opacity-60 ${
        primary
          ? "bg-app-primary text-white"
          : "border border-app-border bg-app-card text-app-text"
      }`}
    >
      {children}
    </button>
  );
}
