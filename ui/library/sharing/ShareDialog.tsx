import { useEffect, useState } from "react";
import {
  Check,
  Copy,
  Download,
  Globe,
  Link2,
  Lock,
  Plus,
  RefreshCw,
  Trash2,
  X,
} from "lucide-react";
import { save as saveDialog } from "../../native/dialog";
import { writeFile } from "../../native/fs";
import { describeError } from "../../session/api/errorText";
import { shellFetch } from "../../session/api/shellFetch";
import { useAuthStore } from "../../session/auth/authStore";
import { Spinner } from "../../common/components/Spinner";
import {
  isGoogleDriveRecording,
  isOneDriveRecording,
} from "../../recordings/api/recordingLocation";
import { audioMimeType } from "../../recordings/local/pathText";
import {
  fetchGoogleDriveFile,
  fetchOneDriveFile,
  fetchPlatformS3Access,
} from "../../recordings/api/recordingsApi";
import type { RecordingInfo } from "../../recordings/model/recordingTypes";
import { readOwnLocalRecording } from "./localRecordingFiles";
import {
  createShareLink,
  fetchRecordingShare,
  shareLinkAddress,
  sharedAudioFileName,
  uploadAndShareRecording,
} from "./shareApi";

const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
const CHIPS_FOLDED = 4;

/** The audio file's extension from its path, "wav" when it has none of the known ones. */
export function audioExtensionOf(path: string | null | undefined): string {
  const type = audioMimeType(path ?? "");
  return type === "audio/mpeg" ? "mp3" : type === "audio/mp4" ? "m4a" : "wav";
}

/** The e-mails sent for restricted access: the list and the owner's, once each, in order. */
export function restrictedEmails(
  list: readonly string[],
  owner: string | null | undefined,
): string[] {
  const out: string[] = [];
  for (const email of [...list, owner ?? ""])
    if (email && !out.includes(email)) out.push(email);
  return out;
}

function isLocal(recording: RecordingInfo): boolean {
  return recording.file_location === "local";
}

export function ShareDialog({
  recording,
  audioDeleted = false,
  onClose,
}: {
  recording: RecordingInfo;
  audioDeleted?: boolean;
  onClose: () => void;
}) {
  const ownerEmail = useAuthStore((s) => s.user?.email);
  const [isPublic, setIsPublic] = useState(true);
  const [emails, setEmails] = useState<string[]>([]);
  const [typed, setTyped] = useState("");
  const [emailError, setEmailError] = useState<string | null>(null);
  const [expanded, setExpanded] = useState(false);
  const [link, setLink] = useState<string | null>(null);
  const [matching, setMatching] = useState(false);
  const [loading, setLoading] = useState(true);
  const [creating, setCreating] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [copied, setCopied] = useState(false);
  const [preparing, setPreparing] = useState(false);

  useEffect(() => {
    let open = true;
    setLoading(true);
    fetchRecordingShare(recording.id)
      .then((existing) => {
        if (!open) return;
        const address = shareLinkAddress(existing);
        if (existing && address) {
          setLink(address);
          setMatching(true);
          setIsPublic(existing.is_public !== false);
          if (
            Array.isArray(existing.allowed_emails) &&
            existing.allowed_emails.length > 0
          )
            setEmails(existing.allowed_emails);
        }
      })
      .catch((failure: unknown) =>
        console.error(
          "[ShareDialog] Failed to fetch existing share link:",
          failure,
        ),
      )
      .finally(() => {
        if (open) setLoading(false);
      });
    return () => {
      open = false;
    };
  }, [recording.id]);

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 2000);
    return () => clearTimeout(timer);
  }, [copied]);

  const shownLink = matching ? link : null;

  const addEmail = () => {
    const email = typed.trim();
    if (!email) return;
    if (!EMAIL_PATTERN.test(email))
      return setEmailError("Invalid email address");
    if (emails.includes(email)) return setEmailError("Email already added");
    setEmails([email, ...emails]);
    setTyped("");
    setEmailError(null);
    setMatching(false);
  };

  const generate = async (regenerate: boolean) => {
    if (!isPublic && emails.length === 0) {
      setError("Please add at least one email for restricted access.");
      return;
    }
    setCreating(true);
    setError(null);
    const allowed = isPublic ? [] : restrictedEmails(emails, ownerEmail);
    try {
      let answer;
      if (isLocal(recording)) {
        if (audioDeleted)
          throw new Error(
            "This recording's audio file was deleted, so a share link can no longer be created for it.",
          );
        const { audio, transcript } = await readOwnLocalRecording(
          recording.file_url,
          recording.transcript_location,
        );
        if (!audio)
          throw new Error(
            "This recording's audio file isn't available on this device.",
          );
        const extension = audioExtensionOf(recording.file_url);
        answer = await uploadAndShareRecording({
          recordingId: recording.id,
          audio,
          audioFileName: `recording.${extension}`,
          audioContentType: audioMimeType(recording.file_url ?? ""),
          title: recording.file_name,
          durationSeconds: recording.duration ?? 0,
          segments: transcript?.segments ?? null,
          summary: transcript?.summary ?? null,
          actionItems: transcript?.action_items ?? null,
          allowedEmails: allowed,
          regenerate,
        });
      } else {
        answer = await createShareLink(recording.id, allowed, regenerate);
      }
      setLink(shareLinkAddress(answer));
      setMatching(true);
    } catch (failure) {
      const text = describeError(
        failure,
        "Failed to generate link. Please try again.",
      );
      setError(
        /unable to download/i.test(text)
          ? isGoogleDriveRecording(recording) || isOneDriveRecording(recording)
            ? "Please connect to your drive to share recording."
            : "Resource not connected"
          : text,
      );
    } finally {
      setCreating(false);
    }
  };

  const copy = async () => {
    if (!shownLink) return;
    try {
      await navigator.clipboard.writeText(shownLink);
      setCopied(true);
    } catch {
      const field = document.getElementById(
        "share-link-field",
      ) as HTMLInputElement | null;
      field?.select();
    }
  };

  const shareAudio = async () => {
    setPreparing(true);
    setError(null);
    try {
      let bytes: Uint8Array;
      if (isLocal(recording)) {
        const { audio: local } = await readOwnLocalRecording(
          recording.file_url,
          null,
        );
        if (!local)
          throw new Error(
            "This recording's audio file isn't available on this device.",
          );
        bytes = local;
      } else {
        const id = String(recording.id);
        const address = isGoogleDriveRecording(recording)
          ? (await fetchGoogleDriveFile(id)).audio_url
          : isOneDriveRecording(recording)
            ? (await fetchOneDriveFile(id)).audio_url
            : (await fetchPlatformS3Access(id)).audio_url;
        if (!address)
          throw new Error("Audio is not available for this recording.");
        const response = await shellFetch(address);
        if (response.status < 200 || response.status > 299)
          throw new Error("Failed to download the audio file.");
        bytes = new Uint8Array(await response.arrayBuffer());
      }
      const target = await saveDialog({
        defaultPath: sharedAudioFileName(
          recording.file_name,
          audioExtensionOf(recording.file_url),
        ),
        filters: [{ name: "Audio", extensions: ["wav", "mp3", "m4a"] }],
      });
      if (!target) return;
      await writeFile(target, bytes);
    } catch (failure) {
      setError(describeError(failure, "Could not download the audio file."));
    } finally {
      setPreparing(false);
    }
  };

  const chips = expanded ? emails : emails.slice(0, CHIPS_FOLDED);
  return (
    <div
      data-testid="share-backdrop"
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 px-4"
      onClick={onClose}
    >
      <div
        role="dialog"
        aria-label="Share Recording"
        className="w-full max-w-[400px] rounded-3xl bg-white p-6"
        onClick={(e) => e.stopPropagation()}
      >
        <div className="flex items-center gap-2">
          <Link2 size={20} color="#E85D4F" />
          <h2 className="flex-1 text-[18px] font-bold">Share Recording</h2>
          <button type="button" aria-label="Close" onClick={onClose}>
            <X size={20} />
          </button>
        </div>
        <p className="mt-2 text-[13px] text-app-text-secondary">
          Share &quot;{recording.file_name}&quot; with others.
        </p>
        <div className="mt-4 flex items-center gap-3 rounded-xl bg-app-bg p-3">
          {isPublic ? <Globe size={18} /> : <Lock size={18} />}
          <span className="flex-1">
            <span className="block text-[14px] font-semibold">
              {isPublic ? "Public link" : "Restricted Access"}
            </span>
            <span className="block text-[12px] text-app-text-secondary">
              {isPublic
                ? "Anyone with the link can listen"
                : "Only specified emails can access"}
            </span>
          </span>
          <button
            type="button"
            role="switch"
            aria-label="Public link"
            aria-checked={isPublic}
            disabled={loading || creating}
            onClick={() => {
              setIsPublic(!isPublic);
              setMatching(false);
            }}
            className={`relative h-6 w-11 rounded-full disabled:opacity-50 ${isPublic ? "bg-app-primary" : "bg-[#D1D5DB]"}`}
          >
            <span
              className={`absolute top-0.5 h-5 w-5 rounded-full bg-white ${isPublic ? "left-[22px]" : "left-0.5"}`}
            />
          </button>
        </div>
        {!isPublic && (
          <div className="mt-3">
            <p className="text-[13px] font-semibold">Allowed Users</p>
            <div className="mt-1 flex gap-2">
              <input
                type="email"
                placeholder="Enter email address"
                value={typed}
                onChange={(e) => {
                  setTyped(e.target.value);
                  setEmailError(null);
                }}
                onKeyDown={(e) => {
                  if (e.key === "Enter") {
                    e.preventDefault();
                    addEmail();
                  }
                }}
                className="flex-1 rounded-lg px-3 py-2 text-[14px]"
                style={{
                  border: emailError
                    ? "1px solid #EF4444"
                    : "1px solid #E5E7EB",
                }}
              />
              <button
                type="button"
                aria-label="Add email"
                onClick={addEmail}
                className="rounded-lg bg-app-bg px-3"
              >
                <Plus size={16} />
              </button>
            </div>
            {emailError && (
              <p className="mt-1 text-[12px] text-[#EF4444]">{emailError}</p>
            )}
            <div className="mt-2 flex flex-wrap gap-1">
              {chips.map((email) => (
                <span
                  key={email}
                  className="flex items-center gap-1 rounded-full bg-app-bg px-2 py-0.5 text-[12px]"
                >
                  {email}
                  <button
                    type="button"
                    aria-label={`Remove ${email}`}
                    onClick={() => {
                      setEmails(emails.filter((e) => e !== email));
                      setMatching(false);
                    }}
                  >
                    <X size={12} />
                  </button>
                </span>
              ))}
              {emails.length > CHIPS_FOLDED && !expanded && (
                <button
                  type="button"
                  onClick={() => setExpanded(true)}
                  className="rounded-full bg-app-bg px-2 text-[12px]"
                >
                  ...
                </button>
              )}
              {emails.length > CHIPS_FOLDED && expanded && (
                <button
                  type="button"
                  onClick={() => setExpanded(false)}
                  className="text-[12px] underline"
                >
                  Show Less
                </button>
              )}
            </div>
          </div>
        )}
        <div className="mt-4">
          {loading ? (
            <div className="flex items-center gap-2 text-[13px] text-app-text-secondary">
              <Spinner /> Loading share link...
            </div>
          ) : shownLink ? (
            <>
              <div className="flex gap-2">
                <input
                  id="share-link-field"
                  readOnly
                  value={shownLink}
                  aria-label="Share link"
                  onFocus={(e) => e.currentTarget.select()}
                  className="flex-1 rounded-lg border border-[#E5E7EB] bg-app-bg px-3 py-2 text-[13px]"
                />
                <button
                  type="button"
                  aria-label="Copy link"
                  onClick={() => void copy()}
                  className="rounded-lg bg-app-bg px-3"
                >
                  {copied ? (
                    <Check size={16} color="#16A34A" />
                  ) : (
                    <Copy size={16} />
                  )}
                </button>
              </div>
              <button
                type="button"
                disabled={creating}
                onClick={() => void generate(true)}
                className="mt-2 flex items-center gap-1 text-[13px] font-semibold text-app-primary disabled:opacity-50"
              >
                {creating ? <Spinner size={14} /> : <RefreshCw size={14} />}
                {creating ? "Regenerating..." : "Regenerate Link"}
              </button>
            </>
          ) : (
            <button
              type="button"
              disabled={creating || (!isPublic && emails.length === 0)}
              onClick={() => void generate(false)}
              className="flex w-full items-center justify-center gap-2 rounded-2xl bg-app-primary py-3 font-semibold text-white disabled:opacity-50"
            >
              {creating ? <Spinner /> : <Link2 size={16} />}
              {creating ? "Creating Link..." : "Create Share Link"}
            </button>
          )}
          {error && (
            <p role="alert" className="mt-2 text-[13px] text-[#EF4444]">
              {error}
            </p>
          )}
        </div>
        <hr className="my-4 border-[#E5E7EB]" />
        {audioDeleted ? (
          <div className="flex items-center gap-2 rounded-xl bg-app-bg p-3 text-[13px] text-app-text-secondary">
            <Trash2 size={16} /> Audio file deleted
          </div>
        ) : (
          <button
            type="button"
            disabled={preparing}
            onClick={() => void shareAudio()}
            className="flex w-full items-center justify-center gap-2 rounded-2xl border border-app-border py-3 font-semibold disabled:opacity-50"
          >
            <Download size={16} />
            {preparing ? "Preparing Audio..." : "Share Audio File Directly"}
          </button>
        )}
      </div>
    </div>
  );
}
