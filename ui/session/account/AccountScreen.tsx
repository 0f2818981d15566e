import { useEffect, useState } from "react";
import { useNavigate } from "react-router-dom";
import { ChevronRight, Lock, Mail, Pencil, Trash2 } from "lucide-react";
import { open as openFileDialog } from "../../native/dialog";
import { readFile, stat } from "../../native/fs";
import { AlertDialog } from "../../common/alerts/AlertDialog";
import { PageHeader } from "../../common/components/PageHeader";
import { describeError } from "../api/errorText";
import { useAuthStore } from "../auth/authStore";
import {
  PICTURE_EXTENSIONS,
  avatarInitial,
  deleteAccount,
  fetchNotificationPreferences,
  pictureContentType,
  pictureFileName,
  updateNotificationPreferences,
  updateUserName,
  uploadProfilePicture,
} from "./accountApi";

/** Largest profile picture accepted; checked from the file's size before any byte is read. */
export const MAX_PICTURE_BYTES = 10 * 1024 * 1024;
export const PICTURE_TOO_LARGE_TEXT =
  "This picture is too large. Choose one under 10 MB.";

type DeletionStep = "closed" | "confirm" | "final";

export function AccountScreen() {
  const navigate = useNavigate();
  const user = useAuthStore((s) => s.user);
  const token = useAuthStore((s) => s.token);
  const updateUser = useAuthStore((s) => s.updateUser);

  const [name, setName] = useState(user?.name ?? "");
  const [savingName, setSavingName] = useState(false);
  const [uploadingPicture, setUploadingPicture] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [notifications, setNotifications] = useState(false);
  const [loaded, setLoaded] = useState(false);
  const [pendingNotification, setPendingNotification] = useState<
    boolean | null
  >(null);
  const [step, setStep] = useState<DeletionStep>("closed");
  const [deleting, setDeleting] = useState(false);

  const signedIn = Boolean(token && user);
  useEffect(() => {
    if (!signedIn) return;
    let live = true;
    fetchNotificationPreferences()
      .then((prefs) => {
        if (!live) return;
        setNotifications(prefs?.email_notifications === true);
        setLoaded(true);
      })
      .catch((failure: unknown) =>
        console.warn(
          "[account] failed to load notification preferences:",
          failure,
        ),
      );
    return () => {
      live = false;
    };
  }, [signedIn]);

  const saveName = async () => {
    const trimmed = name.trim();
    const current = useAuthStore.getState().user?.name;
    if (!trimmed || trimmed === current) return;
    setSavingName(true);
    setError(null);
    try {
      await updateUserName(trimmed);
      await updateUser({ name: trimmed });
    } catch (failure) {
      setError(describeError(failure, "Could not update your name."));
      setName(useAuthStore.getState().user?.name ?? "");
    } finally {
      setSavingName(false);
    }
  };

  const changePicture = async () => {
    const picked = await openFileDialog({
      multiple: false,
      directory: false,
      filters: [{ name: "Image", extensions: [...PICTURE_EXTENSIONS] }],
    });
    if (typeof picked !== "string" || !picked) return;
    setUploadingPicture(true);
    setError(null);
    try {
      const info = await stat(picked);
      if (info.size > MAX_PICTURE_BYTES)
        throw new Error(PICTURE_TOO_LARGE_TEXT);
      const bytes = await readFile(picked);
      const fileName = pictureFileName(picked);
      const url = await uploadProfilePicture(
        bytes,
        fileName,
        pictureContentType(fileName),
      );
      await updateUser({ profile_pic_url: url });
    } catch (failure) {
      setError(
        describeError(failure, "Could not upload your profile picture."),
      );
    } finally {
      setUploadingPicture(false);
    }
  };

  const confirmNotification = async () => {
    const wanted = pendingNotification;
    setPendingNotification(null);
    if (wanted === null) return;
    try {
      const answer = await updateNotificationPreferences(wanted);
      setNotifications(answer?.email_notifications === true);
    } catch (failure) {
      setError(
        describeError(
          failure,
          "Could not update your notification preference.",
        ),
      );
    }
  };

  const pressDelete = async () => {
    if (step === "confirm") {
      setStep("final");
      return;
    }
    if (step !== "final" || !useAuthStore.getState().token) return;
    setDeleting(true);
    try {
      await deleteAccount();
      await useAuthStore.getState().logout();
      navigate("/login", { replace: true });
    } catch (failure) {
      setDeleting(false);
      setStep("closed");
      setError(
        describeError(failure, "Could not delete account. Please try again."),
      );
    }
  };

  const closeDeletion = () => {
    if (!deleting) setStep("closed");
  };

  return (
    <div className="flex min-h-full flex-col">
      <PageHeader title="Account" />
      <div className="mx-auto flex w-full max-w-[36rem] flex-1 flex-col justify-center gap-4 py-6">
        <div className="flex flex-col items-center gap-2">
          <div className="relative">
            <span className="flex h-[112px] w-[112px] items-center justify-center overflow-hidden rounded-full border-[1.5px] border-app-border bg-white text-[40px] font-bold text-[#3064C5]">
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
            <button
              type="button"
              title="Change profile picture"
              aria-label="Change profile picture"
              disabled={uploadingPicture}
              onClick={() => void changePicture()}
              className="absolute bottom-0 right-0 flex h-8 w-8 items-center justify-center rounded-full bg-app-primary text-white disabled:opacity-60"
            >
              <Pencil size={14} />
            </button>
          </div>
          <span className="text-[18px] font-semibold text-app-text">
            {user?.name || "Account"}
          </span>
        </div>

        {error && (
          <p
            role="alert"
            className="text-center text-[14px] text-app-primary-dark"
          >
            {error}
          </p>
        )}

        <label className="flex flex-col gap-1">
          <span className="text-[13px] font-medium text-app-text-secondary">
            Name
          </span>
          <span className="flex items-center rounded-xl border border-app-border bg-app-card px-3">
            <input
              aria-label="Name"
              value={name}
              onChange={(e) => setName(e.target.value)}
              onBlur={() => void saveName()}
              className="min-h-[44px] flex-1 bg-transparent outline-none"
            />
            {savingName ? (
              <span className="text-[12px] text-app-text-secondary">
                Saving…
              </span>
            ) : (
              <Pencil size={16} color="#9CA3AF" />
            )}
          </span>
        </label>

        <div className="flex flex-col gap-1">
          <span className="text-[13px] font-medium text-app-text-secondary">
            Email Address
          </span>
          <span className="flex min-h-[44px] items-center rounded-xl border border-app-border bg-app-bg px-3 text-app-text-secondary">
            <span className="flex-1" data-testid="account-email">
              {user?.email ?? ""}
            </span>
            <Lock size={16} color="#9CA3AF" />
          </span>
        </div>

        {signedIn && (
          <div className="flex items-center gap-3 rounded-2xl border border-app-border bg-app-card p-4">
            <Mail size={20} color="#FF6B6B" />
            <span className="flex-1">
              <span className="block text-[15px] font-semibold text-app-text">
                Email Notifications
              </span>
              <span className="block text-[12px] text-app-text-secondary">
                Receive Action Item reminders by email
              </span>
            </span>
            <button
              type="button"
              role="switch"
              aria-label="Email Notifications"
              aria-checked={notifications}
              disabled={!loaded}
              onClick={() => setPendingNotification(!notifications)}
              className={`relative h-7 w-12 rounded-full transition-colors disabled:opacity-50 ${
                notifications ? "bg-app-primary" : "bg-[#D1D5DB]"
              }`}
            >
              <span
                className={`absolute top-1 h-5 w-5 rounded-full bg-white transition-all ${
                  notifications ? "left-6" : "left-1"
                }`}
              />
            </button>
          </div>
        )}

        <button
          type="button"
          onClick={() => setStep("confirm")}
          className="flex items-center gap-3 rounded-2xl border border-app-border bg-app-card p-4 text-left"
        >
          <Trash2 size={20} color="#e85d4f" />
          <span className="flex-1">
            <span className="block text-[15px] font-semibold text-app-primary-dark">
              Delete Account
            </span>
            <span className="block text-[12px] text-app-text-secondary">
              Permanently remove your account and data
            </span>
          </span>
          <ChevronRight size={20} color="#a89f90" />
        </button>
      </div>

      {pendingNotification !== null && (
        <AlertDialog
          type="confirmation"
          title={
            pendingNotification
              ? "Enable Email Notifications?"
              : "Disable Email Notifications?"
          }
          message={
            pendingNotification
              ? "You will start receiving Action Item reminders by email."
              : "You will stop receiving Action Item reminders by email."
          }
          buttons={[
            {
              label: "Cancel",
              style: "secondary",
              onClick: () => setPendingNotification(null),
            },
            pendingNotification
              ? {
                  label: "Enable",
                  style: "success",
                  onClick: () => void confirmNotification(),
                }
              : {
                  label: "Disable",
                  style: "danger",
                  onClick: () => void confirmNotification(),
                },
          ]}
          onClose={() => setPendingNotification(null)}
        />
      )}

      {step !== "closed" && (
        <AlertDialog
          type="warning"
          title="Delete Account?"
          message="Are you sure you want to delete your account? Your account will be permanently deleted. To restore your account, please contact support."
          buttons={[
            { label: "Cancel", style: "secondary", onClick: closeDeletion },
            {
              label: deleting
                ? "Deleting…"
                : step === "confirm"
                  ? "Delete"
                  : "Yes, Delete",
              style: "danger",
              onClick: () => void pressDelete(),
            },
          ]}
          onClose={closeDeletion}
        />
      )}
    </div>
  );
}
