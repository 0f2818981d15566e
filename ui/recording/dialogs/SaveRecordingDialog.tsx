import { useState, type ReactNode } from "react";
import {
  Cloud,
  Loader2,
  Paperclip,
  Plus,
  Save,
  Smartphone,
  X,
} from "lucide-react";
import { AlertDialog } from "../../common/alerts/AlertDialog";
import {
  policyStorageLabel,
  mustUseCloud,
  usesManagedStorage,
} from "../../session/storage/recordingPolicy";
import type { StorageLocation } from "../../session/storage/storageLocation";
import type { SessionAttachment } from "../store/recordingTypes";
import { DiscardRecordingDialog } from "./DiscardRecordingDialog";
import { PreviewPlayer } from "./PreviewPlayer";
import {
  NAME_REQUIRED_TEXT,
  RECORDING_NAME_MAX_LENGTH,
  addCustomTag,
  decideSave,
  isChipSelected,
  providerName,
  tagChips,
  toggleChip,
} from "./saveDialogRules";
import { useStorageChoice } from "./useStorageChoice";

export interface SaveRecordingDialogProps {
  defaultName: string;
  previewUrl: string | null;
  saving: boolean;
  error: string | null;
  photosAllowed: boolean;
  attachments: readonly SessionAttachment[];
  onAddAttachment: () => void;
  onRemoveAttachment: (id: string) => void;
  onDiscard: () => void;
  onSave: (name: string, tags: string[], location: StorageLocation) => void;
}

function GoogleDriveLogo() {
  return (
    <svg width="16" height="16" viewBox="0 0 24 24" aria-hidden>
      <path d="M8 3h8l6 10h-8z" fill="#FBBC05" />
      <path d="M2 16l4-7 6 10H6z" fill="#4285F4" />
      <path d="M10 19l4-7h8l-4 7z" fill="#34A853" />
    </svg>
  );
}

function LocationButton(props: {
  label: string;
  icon: ReactNode;
  chosen: boolean;
  connected: boolean;
  connecting: boolean;
  disabled: boolean;
  onClick: () => void;
}) {
  const look = props.chosen
    ? "border-[#10B981] bg-[#ECFDF5] text-app-text"
    : props.connected
      ? "border-app-border text-app-text"
      : "border-dashed border-app-border text-app-text-muted";
  return (
    <button
      type="button"
      disabled={props.disabled || props.connecting}
      aria-pressed={props.chosen}
      onClick={props.onClick}
      className={`flex flex-1 flex-col items-center gap-1 rounded-xl border-2 px-2 py-2 text-xs ${look}`}
    >
      {props.connecting ? (
        <Loader2 size={16} className="animate-spin" />
      ) : (
        props.icon
      )}
      {props.connecting ? "Connecting…" : props.label}
    </button>
  );
}

/** Asks for the finished recording's name, tags, photos and storage location. */
export function SaveRecordingDialog(props: SaveRecordingDialogProps) {
  const storage = useStorageChoice();
  const [name, setName] = useState(props.defaultName);
  const [nameError, setNameError] = useState<string | null>(null);
  const [tags, setTags] = useState<string[]>([]);
  const [tagInput, setTagInput] = useState("");
  const [duplicate, setDuplicate] = useState<string | null>(null);
  const [cloudRequired, setCloudRequired] = useState<string | null>(null);
  const [confirmDiscard, setConfirmDiscard] = useState(false);
  const { policy, location, organisationMember } = storage;
  const disabled = props.saving;

  const addTag = () => {
    const result = addCustomTag(tags, tagInput);
    if (tagInput.trim() === "") return;
    setTags(result.selected);
    setDuplicate(result.duplicate);
    setTagInput("");
  };

  const save = () => {
    const decision = decideSave({ name, policy, organisationMember, location });
    if (decision.kind === "name-required")
      return setNameError(NAME_REQUIRED_TEXT);
    if (decision.kind === "cloud-required")
      return setCloudRequired(decision.message);
    props.onSave(decision.name, tags, decision.location);
  };

  let storageSection: ReactNode;
  if (organisationMember) {
    storageSection = mustUseCloud(policy) ? (
      <p className="rounded-lg bg-blue-50 p-3 text-xs text-blue-800">
        Recordings are uploaded directly to your organization&apos;s storage (
        {policyStorageLabel(policy)}) when you save.
      </p>
    ) : (
      <p className="rounded-lg bg-amber-50 p-3 text-xs text-amber-800">
        Your organization has not connected cloud storage yet, so recordings
        save to this device. An administrator can connect storage from the web
        dashboard.
      </p>
    );
  } else if (
    mustUseCloud(policy) ||
    (usesManagedStorage(policy) && location === "s3")
  ) {
    storageSection = (
      <p className="rounded-lg bg-blue-50 p-3 text-xs text-blue-800">
        Recordings are saved automatically to {policyStorageLabel(policy)} —
        included with your plan, nothing to set up.
      </p>
    );
  } else {
    storageSection = (
      <div className="flex gap-2">
        <LocationButton
          label="Local"
          icon={<Smartphone size={16} />}
          chosen={location === "local"}
          connected
          connecting={false}
          disabled={disabled}
          onClick={() => storage.choose("local")}
        />
        <LocationButton
          label="OneDrive"
          icon={<Cloud size={16} />}
          chosen={location === "onedrive"}
          connected={storage.connected.onedrive}
          connecting={storage.connecting === "onedrive"}
          disabled={disabled}
          onClick={() => storage.choose("onedrive")}
        />
        <LocationButton
          label="Drive"
          icon={<GoogleDriveLogo />}
          chosen={location === "drive"}
          connected={storage.connected.drive}
          connecting={storage.connecting === "drive"}
          disabled={disabled}
          onClick={() => storage.choose("drive")}
        />
      </div>
    );
  }

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 px-4">
      <div
        role="dialog"
        aria-label="Save Recording"
        className="flex max-h-[88vh] w-full max-w-[440px] flex-col rounded-2xl bg-app-card shadow-xl"
      >
        <h2 className="px-5 pt-5 text-lg font-bold">Save Recording</h2>
        <div className="flex flex-col gap-4 overflow-y-auto px-5 py-4">
          {props.saving && (
            <p className="flex items-center gap-2 rounded-lg bg-green-50 p-3 text-sm text-green-800">
              <Loader2 size={16} className="animate-spin" />
              Saving recording...
            </p>
          )}
          <label className="flex flex-col gap-1 text-sm font-semibold">
            <span>
              Recording Name<span className="text-red-600"> *</span>
            </span>
            <input
              autoFocus
              value={name}
              maxLength={RECORDING_NAME_MAX_LENGTH}
              placeholder="e.g., Weekly Team Standup"
              disabled={disabled}
              onChange={(e) => {
                setName(e.target.value);
                if (e.target.value.trim() !== "") setNameError(null);
              }}
              className={`rounded-lg border px-3 py-2 font-normal ${nameError ? "border-red-500" : "border-app-border"}`}
            />
            {nameError && (
              <span className="text-xs font-normal text-red-600">
                {nameError}
              </span>
            )}
          </label>
          {props.previewUrl && <PreviewPlayer url={props.previewUrl} />}
          {props.photosAllowed && (
            <div className="flex flex-col gap-2">
              <div className="flex items-center gap-2 text-sm font-semibold">
                <Paperclip size={14} />
                Attachments
                {props.attachments.length > 0 && (
                  <span className="text-app-text-secondary">
                    {props.attachments.length}
                  </span>
                )}
                <button
                  type="button"
                  title="Add attachment"
                  aria-label="Add attachment"
                  disabled={disabled}
                  onClick={props.onAddAttachment}
                  className="ml-auto rounded-full border border-app-border p-1"
                >
                  <Plus size={14} />
                </button>
              </div>
              <div className="flex flex-wrap gap-2">
                {props.attachments.map((a) => (
                  <div
                    key={a.id}
                    className="relative h-[58px] w-[58px] overflow-hidden rounded-lg bg-app-hover"
                  >
                    {a.contentType.startsWith("image/") ? (
                      <img
                        src={a.previewUrl}
                        alt={a.fileName}
                        className="h-full w-full object-cover"
                      />
                    ) : (
                      <Paperclip size={18} className="m-auto mt-5" />
                    )}
                    <button
                      type="button"
                      title="Remove"
                      aria-label="Remove"
                      disabled={disabled}
                      onClick={() => props.onRemoveAttachment(a.id)}
                      className="absolute right-0.5 top-0.5 rounded-full bg-black/60 p-0.5 text-white"
                    >
                      <X size={10} />
                    </button>
                  </div>
                ))}
              </div>
            </div>
          )}
          <div className="flex flex-col gap-2">
            <p className="text-sm font-semibold">Tags (optional)</p>
            <div className="flex flex-wrap gap-2">
              {tagChips(tags).map((chip) => {
                const selected = isChipSelected(tags, chip);
                return (
                  <button
                    key={chip}
                    type="button"
                    aria-pressed={selected}
                    disabled={disabled}
                    onClick={() => setTags(toggleChip(tags, chip))}
                    className={`rounded-full border px-3 py-1 text-xs ${
                      selected
                        ? "border-app-primary bg-app-primary text-white"
                        : "border-app-border"
                    }`}
                  >
                    {selected ? "✓" : "+"} {chip}
                  </button>
                );
              })}
            </div>
            <div className="flex gap-2">
              <input
                value={tagInput}
                placeholder="Add custom tag..."
                disabled={disabled}
                onChange={(e) => setTagInput(e.target.value)}
                onKeyDown={(e) => {
                  if (e.key === "Enter") {
                    e.preventDefault();
                    addTag();
                  }
                }}
                className="flex-1 rounded-lg border border-app-border px-3 py-1.5 text-sm"
              />
              <button
                type="button"
                disabled={disabled}
                onClick={addTag}
                className="rounded-lg border border-app-border px-3 text-sm"
              >
                Add
              </button>
            </div>
          </div>
          <div className="flex flex-col gap-2">
            <p className="text-sm font-semibold">Storage Location</p>
            {storageSection}
          </div>
          {props.error && <p className="text-sm text-red-600">{props.error}</p>}
        </div>
        <div className="flex justify-end gap-2 border-t border-app-border px-5 py-3">
          <button
            type="button"
            disabled={disabled}
            onClick={() => setConfirmDiscard(true)}
            className="rounded-lg border border-app-border px-4 py-2 text-sm"
          >
            Discard
          </button>
          <button
            type="button"
            disabled={disabled}
            onClick={save}
            className="flex items-center gap-2 rounded-lg bg-app-primary px-4 py-2 text-sm font-semibold text-white hover:bg-app-primary-dark"
          >
            <Save size={16} />
            {props.saving ? "Saving…" : "Save Recording"}
          </button>
        </div>
      </div>
      {confirmDiscard && (
        <DiscardRecordingDialog
          onCancel={() => setConfirmDiscard(false)}
          onConfirm={() => {
            setConfirmDiscard(false);
            props.onDiscard();
          }}
        />
      )}
      {duplicate !== null && (
        <AlertDialog
          type="warning"
          title="Duplicate Tag"
          message={`The tag "${duplicate}" has already been added.`}
          buttons={[
            {
              label: "OK",
              style: "primary",
              onClick: () => setDuplicate(null),
            },
          ]}
          onClose={() => setDuplicate(null)}
        />
      )}
      {storage.notConnected && (
        <AlertDialog
          type="info"
          title="Storage Not Connected"
          message={`${providerName(storage.notConnected)} is not connected. Direct connection to your cloud storage will allow you to save recordings there securely.`}
          buttons={[
            {
              label: "Cancel",
              style: "secondary",
              onClick: storage.dismissNotConnected,
            },
            {
              label: "Connect Now",
              style: "primary",
              onClick: () => {
                const drive = storage.notConnected;
                if (drive) void storage.connect(drive);
              },
            },
          ]}
          onClose={storage.dismissNotConnected}
        />
      )}
      {cloudRequired !== null && (
        <AlertDialog
          type="error"
          title="Cloud Storage Required"
          message={cloudRequired}
          buttons={[
            {
              label: "OK",
              style: "primary",
              onClick: () => setCloudRequired(null),
            },
          ]}
          onClose={() => setCloudRequired(null)}
        />
      )}
      {storage.connectionFailed !== null && (
        <AlertDialog
          type="error"
          title="Connection Failed"
          message={`Could not initiate connection to ${storage.connectionFailed}. Please try again later.`}
          buttons={[
            {
              label: "OK",
              style: "primary",
              onClick: storage.dismissConnectionFailed,
            },
          ]}
          onClose={storage.dismissConnectionFailed}
        />
      )}
    </div>
  );
}
