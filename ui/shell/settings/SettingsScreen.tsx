import { useEffect, useState } from "react";
import { useNavigate, useSearchParams } from "react-router-dom";
import {
  ChevronRight,
  CircleHelp,
  FileText,
  LogOut,
  Mail,
  ShieldCheck,
} from "lucide-react";
import { getVersion } from "../../native/app";
import { LogOutDialog } from "../../session/auth/LogOutDialog";
import { CrownIcon } from "../../common/components/icons";
import { PageHeader } from "../../common/components/PageHeader";
import { avatarInitial } from "../../session/account/accountApi";
import { useAuthStore } from "../../session/auth/authStore";
import {
  isEnterpriseAdmin,
  isEnterprisePlan,
  userModeBadgeLabel,
} from "../../session/auth/roles";
import { DEFAULT_ENTERPRISE_MAX_USERS } from "../../session/signin/constants";
import { SettingsLinkRow } from "./SettingsLinkRow";
import { StorageLocationSection } from "./StorageLocationSection";

const ICON_COLOR = "#FF6B6B";
const SCROLL_TO_STORAGE_DELAY_MS = 300;

export function userModeRowSubtitle(
  enterprise: boolean,
  maxUsers: number | null | undefined,
): string {
  return enterprise
    ? `Enterprise · Up to ${maxUsers ?? DEFAULT_ENTERPRISE_MAX_USERS} users`
    : "Individual · 1 user";
}

export function SettingsScreen() {
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const user = useAuthStore((s) => s.user);
  const openStorage = params.get("openStorageDropdown") === "true";
  const [version, setVersion] = useState("");
  const [askLogout, setAskLogout] = useState(false);

  useEffect(() => {
    let live = true;
    getVersion()
      .then((v) => {
        if (live) setVersion(v);
      })
      .catch((error: unknown) =>
        console.warn("[settings] could not read the version:", error),
      );
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    if (!openStorage) return;
    const timer = setTimeout(() => {
      document
        .getElementById("organization-storage-section")
        ?.scrollIntoView({ behavior: "smooth", block: "center" });
    }, SCROLL_TO_STORAGE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [openStorage]);

  const enterprise = isEnterprisePlan(user);
  const memberOnly = enterprise && !isEnterpriseAdmin(user);
  const displayName = user?.name || user?.email || "Account";

  const logOut = async () => {
    setAskLogout(false);
    try {
      await useAuthStore.getState().logout();
      navigate("/login", { replace: true });
    } catch (error) {
      console.error("[settings] sign-out failed:", error);
    }
  };

  return (
    <div className="mx-auto flex max-w-2xl flex-col gap-3">
      <PageHeader title="Settings" size={28} />
      <button
        type="button"
        onClick={() => navigate("/account")}
        className="flex w-full items-center gap-3 rounded-2xl border border-app-border bg-app-card p-4 text-left hover:bg-app-hover"
      >
        <span className="flex h-12 w-12 shrink-0 items-center justify-center overflow-hidden rounded-full bg-[#E8EAF6] text-[18px] font-bold text-[#3F51B5]">
          {user?.profile_pic_url ? (
            <img
              src={user.profile_pic_url}
              alt=""
              className="h-full w-full object-cover"
            />
          ) : (
            avatarInitial(user?.email, user?.name)
          )}
        </span>
        <span className="min-w-0 flex-1">
          <span className="block truncate text-[16px] font-semibold text-app-text">
            {displayName}
          </span>
          {user?.name && user?.email && (
            <span className="block truncate text-[13px] text-app-text-secondary">
              {user.email}
            </span>
          )}
        </span>
        <ChevronRight size={20} color="#a89f90" />
      </button>

      <button
        type="button"
        disabled
        data-testid="user-mode-row"
        className="flex w-full items-center gap-3 rounded-2xl border border-app-border bg-app-card p-4 text-left"
        style={{ opacity: memberOnly ? 0.7 : 1 }}
      >
        <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-lg bg-[#FFF9E6]">
          <CrownIcon size={20} color="#D4AF37" />
        </span>
        <span className="min-w-0 flex-1">
          <span className="block text-[15px] font-semibold text-app-text">
            User Mode
          </span>
          <span className="block text-[12px] text-app-text-secondary">
            {userModeRowSubtitle(enterprise, user?.max_users)}
          </span>
        </span>
        <span className="rounded-full bg-[#EBEBEB] px-2 py-0.5 text-[11px] font-semibold text-[#999999]">
          {userModeBadgeLabel(user)}
        </span>
      </button>

      <StorageLocationSection defaultOpen={openStorage} />

      <SettingsLinkRow
        icon={<CircleHelp size={20} color={ICON_COLOR} />}
        title="FAQs"
        subtitle="Frequently Asked Questions"
        onClick={() => navigate("/faqs")}
      />
      <SettingsLinkRow
        icon={<ShieldCheck size={20} color={ICON_COLOR} />}
        title="Privacy Policy"
        subtitle="Our privacy practices"
        onClick={() => navigate("/privacy-policy")}
      />
      <SettingsLinkRow
        icon={<FileText size={20} color={ICON_COLOR} />}
        title="Terms of Service"
        subtitle="Terms and conditions"
        onClick={() => navigate("/terms-of-service")}
      />
      <SettingsLinkRow
        icon={<Mail size={20} color={ICON_COLOR} />}
        title="Contact Us"
        subtitle="Get in touch with our team"
        onClick={() => navigate("/contact-us")}
      />
      <SettingsLinkRow
        icon={<LogOut size={20} color={ICON_COLOR} />}
        title="Log Out"
        titleStyle={{ color: "#ff6b6b" }}
        subtitle="Sign out of your account"
        onClick={() => setAskLogout(true)}
      />

      <div className="mt-4 flex flex-col items-center gap-1 pb-4">
        <button
          type="button"
          className="text-[14px] font-medium text-app-primary"
          onClick={() => navigate("/about")}
        >
          About TavroNotes
        </button>
        <span className="text-[12px] text-app-text-muted">
          Version {version}
        </span>
      </div>

      {askLogout && (
        <LogOutDialog
          onCancel={() => setAskLogout(false)}
          onLogOut={() => void logOut()}
        />
      )}
    </div>
  );
}
