import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { useNavigate } from "react-router-dom";
import { useQuery } from "@tanstack/react-query";
import {
  Calendar,
  CheckSquare,
  ChevronDown,
  ChevronRight,
  Clock,
  Info,
  LayoutDashboard,
  LogOut,
  Mic,
  Minimize2,
  Settings,
  Upload,
  WifiOff,
} from "lucide-react";
import { openUrl } from "../../native/opener";
import { useAuthStore } from "../../session/auth/authStore";
import { acceptTerms } from "../../session/auth/authApi";
import { isEnterpriseAdmin } from "../../session/auth/roles";
import { queryKeys } from "../../session/api/queryClient";
import { languageLabel } from "../../session/language/languages";
import { useLanguageStore } from "../../session/language/languageStore";
import { siteLoginUrl } from "../../session/siteLinks";
import { LOGO_ASSET } from "../../session/signin/constants";
import { TermsModal } from "../../session/signin/TermsModal";
import { UserModeOnboarding } from "../../session/signin/UserModeOnboarding";
import { fetchStats } from "../../recordings/api/recordingsApi";
import { countActionItems } from "../../library/actionItems/actionItemsApi";
import { UploadRecordingButton } from "../../recording/import/UploadRecordingButton";
import { usePendingSyncStore } from "../../recordings/pendingSync/pendingSyncStore";
import { useRecordingStore } from "../../recording/store/recordingStore";
import { AlertDialog } from "../../common/alerts/AlertDialog";
import { LogOutDialog } from "../../session/auth/LogOutDialog";
import { LanguageIcon } from "../../common/components/icons";
import { minimizeMainToFloater } from "../../common/windows/floaterWindow";
import { useFrameServices } from "../frame/frameServices";
import { homeFigures } from "./homeFigures";
import { LanguagePicker } from "./LanguagePicker";
import { StorageCard } from "./StorageCard";
import {
  actionItemsLine,
  homeAvatarLetter,
  pendingSyncBadge,
} from "./storageCardText";

function useOffline(): boolean {
  const [offline, setOffline] = useState(
    () => typeof navigator !== "undefined" && navigator.onLine === false,
  );
  useEffect(() => {
    const on = () => setOffline(false);
    const off = () => setOffline(true);
    window.addEventListener("online", on);
    window.addEventListener("offline", off);
    return () => {
      window.removeEventListener("online", on);
      window.removeEventListener("offline", off);
    };
  }, []);
  return offline;
}

/** The column's shrink factor so the whole screen fits the area without scrolling. */
function useFitScale(
  area: React.RefObject<HTMLDivElement>,
  column: React.RefObject<HTMLDivElement>,
): number {
  const [scale, setScale] = useState(1);
  useLayoutEffect(() => {
    const a = area.current;
    const c = column.current;
    if (!a || !c || typeof ResizeObserver === "undefined") return;
    const measure = () => {
      const natural = c.scrollHeight;
      setScale(natural > 0 ? Math.min(1, a.clientHeight / natural) : 1);
    };
    const observer = new ResizeObserver(measure);
    observer.observe(a);
    observer.observe(c);
    measure();
    return () => observer.disconnect();
  }, [area, column]);
  return scale;
}

export function HomeScreen() {
  const navigate = useNavigate();
  const { startRecording } = useFrameServices();
  const user = useAuthStore((s) => s.user);
  const token = useAuthStore((s) => s.token);
  const language = useLanguageStore((s) => s.language);
  const setLanguage = useLanguageStore((s) => s.setLanguage);
  const saveFailure = useRecordingStore((s) => s.saveFailure);
  const setSaveFailure = useRecordingStore((s) => s.setSaveFailure);
  const pendingCount = usePendingSyncStore((s) => s.entries.length);
  const syncing = usePendingSyncStore((s) => s.syncing);
  const offline = useOffline();

  const [menuOpen, setMenuOpen] = useState(false);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [hintOpen, setHintOpen] = useState(false);
  const [logoutOpen, setLogoutOpen] = useState(false);
  const [termsOpen, setTermsOpen] = useState(false);
  const [pending, setPending] = useState<number | null>(null);
  const area = useRef<HTMLDivElement>(null);
  const column = useRef<HTMLDivElement>(null);
  const scale = useFitScale(area, column);
  const userLoaded = user !== null;

  useEffect(() => {
    void useAuthStore.getState().refreshUser();
  }, []);
  useEffect(() => {
    if (user?.tandc === false) setTermsOpen(true);
  }, [user?.tandc]);
  useEffect(() => {
    if (!userLoaded) {
      setPending(null);
      return;
    }
    let live = true;
    countActionItems("pending")
      .then((n) => live && setPending(n))
      .catch((error: unknown) => {
        console.warn("[home] failed to load pending action items:", error);
        if (live) setPending(null);
      });
    return () => {
      live = false;
    };
  }, [userLoaded]);

  const stats = useQuery({ queryKey: [queryKeys.stats], queryFn: fetchStats });
  const { meetings, minutes } = homeFigures(stats.data);

  const accept = async () => {
    try {
      const answer = await acceptTerms();
      await useAuthStore.getState().updateUser({
        tandc: answer?.tandc ?? true,
        tandc_ts: answer?.tandc_ts ?? null,
      });
      setTermsOpen(false);
    } catch (error) {
      console.error("[home] Failed to accept Terms and Conditions:", error);
    }
  };

  const logOut = async () => {
    setLogoutOpen(false);
    await useAuthStore.getState().logout();
    navigate("/login", { replace: true });
  };

  const entry = (action: () => void) => () => {
    setMenuOpen(false);
    action();
  };
  const admin = isEnterpriseAdmin(user);

  return (
    <div className="flex h-full flex-col gap-3 compact:gap-2">
      <div className="flex items-center justify-between">
        <div className="flex items-center gap-2">
          <img src={LOGO_ASSET} alt="TavroNotes" className="h-8" />
          {offline && (
            <span className="flex items-center gap-1 rounded-full border border-[#FFCDD2] bg-[#FFEBEE] px-2 py-0.5 text-[11px] text-app-primary-dark">
              <WifiOff size={12} color="#B45309" /> Offline
            </span>
          )}
          {pendingCount > 0 && (
            <span
              data-testid="pending-sync-badge"
              title="Saved on this device while offline. They'll be added to your account automatically once you're connected."
              className="flex items-center gap-1 rounded-full border border-[#FDE68A] bg-[#FFFBEB] px-2 py-0.5 text-[11px] text-[#92400E]"
            >
              <Upload size={12} color="#B45309" />{" "}
              {pendingSyncBadge(pendingCount, syncing)}
            </span>
          )}
        </div>
        <div className="relative flex items-center gap-2">
          <button
            type="button"
            aria-label="Show floating control bar"
            title="Hide the app and show only a small floating control bar — handy mid-meeting or on a screen share"
            onClick={() => void minimizeMainToFloater()}
            className="flex h-9 w-9 items-center justify-center rounded-full text-app-text-secondary hover:bg-app-hover"
          >
            <Minimize2 size={18} />
          </button>
          <button
            type="button"
            aria-label="Account menu"
            onClick={() => setMenuOpen((o) => !o)}
            className="flex h-[42px] w-[42px] items-center justify-center overflow-hidden rounded-full border-[1.5px] border-app-border bg-white text-[14px] font-bold text-[#3064C5]"
          >
            {user?.profile_pic_url ? (
              <img
                src={user.profile_pic_url}
                alt=""
                className="h-full w-full object-cover"
              />
            ) : (
              homeAvatarLetter(user?.email, user?.name)
            )}
          </button>
          {menuOpen && (
            <>
              <div
                className="fixed inset-0 z-10"
                onClick={() => setMenuOpen(false)}
              />
              <div
                role="menu"
                className="absolute right-0 top-full z-20 mt-2 w-64 rounded-lg border border-app-border bg-app-card p-3 shadow-lg"
              >
                <button
                  type="button"
                  role="menuitem"
                  onClick={entry(() => navigate("/account"))}
                  className="flex w-full items-center text-left"
                >
                  <span className="min-w-0 flex-1">
                    <span className="block truncate font-semibold">
                      {user?.name || "—"}
                    </span>
                    <span className="block truncate text-[12px] text-app-text-secondary">
                      {user?.email ?? ""}
                    </span>
                  </span>
                  <ChevronRight size={16} color="#9CA3AF" />
                </button>
                <hr className="my-2 border-app-border" />
                <MenuEntry
                  icon={<LanguageIcon size={16} color="#4e565f" />}
                  label="Language"
                  onClick={entry(() => setPickerOpen(true))}
                />
                <MenuEntry
                  icon={<Settings size={16} />}
                  label="Settings"
                  onClick={entry(() => navigate("/settings"))}
                />
                {admin && (
                  <MenuEntry
                    icon={<LayoutDashboard size={16} />}
                    label="Enterprise Console"
                    onClick={entry(() => {
                      const current = useAuthStore.getState().token;
                      if (current)
                        void openUrl(siteLoginUrl(current)).catch(
                          (e: unknown) =>
                            console.warn(
                              "[home] could not open the console:",
                              e,
                            ),
                        );
                    })}
                  />
                )}
                <MenuEntry
                  icon={<LogOut size={16} />}
                  label="Logout"
                  onClick={entry(() => setLogoutOpen(true))}
                />
              </div>
            </>
          )}
        </div>
      </div>

      <div
        ref={area}
        className="flex min-h-0 flex-1 items-center justify-center overflow-hidden"
      >
        <div
          ref={column}
          data-testid="home-column"
          className="flex w-full max-w-[672px] flex-col gap-3 compact:gap-2"
          style={
            scale < 1
              ? { transform: `scale(${scale})`, transformOrigin: "center" }
              : undefined
          }
        >
          <div className="flex flex-col items-center gap-3 rounded-3xl border border-[#FFC7C7] bg-app-card px-5 py-8 text-center compact:gap-2 compact:py-3 tight:gap-1.5 tight:py-2">
            <span className="flex h-14 w-14 items-center justify-center rounded-full bg-[#FFF1F1] compact:h-10 compact:w-10 tight:h-9 tight:w-9">
              <Mic className="h-7 w-7 text-app-primary compact:h-5 compact:w-5" />
            </span>
            <h1 className="text-[22px] font-bold">Ready to Record?</h1>
            <p className="text-[14px] text-app-text-secondary">
              Start capturing your meeting with one tap.
            </p>
            {!offline && (
              <div className="relative flex w-full max-w-sm items-center gap-2">
                <button
                  type="button"
                  aria-label="Transcription language"
                  onClick={() => setPickerOpen(true)}
                  className="flex flex-1 items-center justify-between rounded-lg border border-[#3064c5] bg-white px-3 py-2 text-[14px] text-[#4e565f]"
                >
                  {languageLabel(language)}
                  <ChevronDown size={16} />
                </button>
                <button
                  type="button"
                  aria-label="Language hint"
                  onClick={() => setHintOpen((o) => !o)}
                  className="flex h-8 w-8 items-center justify-center"
                >
                  <Info size={16} />
                </button>
                {hintOpen && (
                  <p className="absolute left-0 top-full z-10 mt-1 w-full rounded-lg bg-app-bg p-2 text-left text-[11px] shadow">
                    Supports English + selected language only. Multi-language
                    conversations with more than two languages are not currently
                    supported.
                  </p>
                )}
              </div>
            )}
            <div className="flex items-center justify-center gap-3">
              <button
                type="button"
                onClick={() => void startRecording(navigate)}
                className="flex items-center gap-2 rounded-xl bg-app-primary px-6 py-3 text-[14px] font-semibold text-white hover:bg-app-primary-dark tight:py-2.5"
              >
                <Mic size={18} /> Start Recording
              </button>
              <UploadRecordingButton
                onBeforePick={() => useAuthStore.getState().user !== null}
                renderTrigger={({ onClick, busy }) => (
                  <button
                    type="button"
                    aria-label="Upload a recording"
                    title="Upload a recording"
                    disabled={busy}
                    onClick={onClick}
                    className="flex h-[46px] w-[46px] items-center justify-center rounded-full border-[1.5px] border-app-primary bg-white disabled:opacity-50"
                  >
                    <Upload size={20} className="text-app-primary" />
                  </button>
                )}
              />
            </div>
          </div>

          <div className="grid grid-cols-2 gap-3">
            <button
              type="button"
              onClick={() => navigate("/history")}
              className="flex flex-col rounded-2xl border-[0.5px] border-[#DEE7F7] bg-app-card p-3 text-left compact:p-2.5"
            >
              <span className="flex items-center gap-1 text-[12px] text-[#6A7282]">
                <Calendar size={16} color="#3064C5" /> This Month{" "}
                <ChevronRight size={14} className="ml-auto" />
              </span>
              <span
                data-testid="home-meetings"
                className="text-[24px] font-bold text-[#0A0A0A] compact:text-[20px]"
              >
                {meetings}
              </span>
              <span className="text-[12px] text-[#6A7282]">
                meetings recorded this month
              </span>
            </button>
            <div className="flex flex-col rounded-2xl border-[0.5px] border-[#DEE7F7] bg-app-card p-3 compact:p-2.5">
              <span className="flex items-center gap-1 text-[12px] text-[#6A7282]">
                <Clock size={16} color="#3064C5" /> Total Time this month
              </span>
              <span
                data-testid="home-minutes"
                className="text-[24px] font-bold text-[#0A0A0A] compact:text-[20px]"
              >
                {minutes}
              </span>
              <span className="text-[12px] text-[#6A7282]">
                minutes used this month
              </span>
            </div>
          </div>

          <button
            type="button"
            onClick={() => userLoaded && navigate("/action-items")}
            className="flex w-full items-center gap-3 rounded-2xl border-[0.5px] border-[#DEE7F7] bg-app-card p-3 text-left"
          >
            <span className="flex h-9 w-9 items-center justify-center rounded-lg bg-[#DEE7F7]">
              <CheckSquare size={16} color="#3064C5" />
            </span>
            <span className="flex-1">
              <span className="flex items-center gap-2 text-[14px] font-semibold">
                View Action Items
                <span className="rounded bg-[#FF6B6B] px-1 text-[9px] font-bold tracking-widest text-white">
                  NEW
                </span>
              </span>
              <span
                data-testid="home-action-items"
                className="block text-[12px] text-app-text-secondary"
              >
                {actionItemsLine(userLoaded, pending)}
              </span>
            </span>
            <ChevronRight size={16} />
          </button>

          <StorageCard />
        </div>
      </div>

      {pickerOpen && (
        <LanguagePicker
          current={language}
          onChoose={(name) => {
            void setLanguage(name);
            setPickerOpen(false);
          }}
          onClose={() => setPickerOpen(false)}
        />
      )}
      {saveFailure && (
        <AlertDialog
          type="error"
          title="Couldn't Save Recording"
          message={`"${saveFailure.recordingName}" could not be saved. ${saveFailure.message}`}
          buttons={[
            {
              label: "OK",
              style: "primary",
              onClick: () => setSaveFailure(null),
            },
          ]}
          onClose={() => setSaveFailure(null)}
        />
      )}
      {logoutOpen && (
        <LogOutDialog
          onCancel={() => setLogoutOpen(false)}
          onLogOut={() => void logOut()}
        />
      )}
      <TermsModal
        visible={termsOpen && token !== null}
        onAccept={() => void accept()}
      />
      <UserModeOnboarding />
    </div>
  );
}

function MenuEntry({
  icon,
  label,
  onClick,
}: {
  icon: React.ReactNode;
  label: string;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      role="menuitem"
      onClick={onClick}
      className="flex w-full items-center gap-2 rounded px-1 py-1.5 text-left text-[14px] text-[#4e565f] hover:bg-app-hover"
    >
      {icon}
      {label}
    </button>
  );
}
