import { useState } from "react";
import { Check, Cloud, Copy, HardDrive, Pencil, X } from "lucide-react";
import type { RecordingInfo } from "../../recordings/model/recordingTypes";
import { recordedOnLabel } from "../../recordings/api/sourcePlatform";
import { parentFolder } from "../../recordings/local/pathText";
import { storageLocationLabel } from "../../recordings/api/recordingLocation";
import { formatInfoDateTime } from "../recordings/timeTexts";
import { Card } from "./CardParts";
import { LocationCard } from "./LocationCard";
import { useCopiedTick } from "./useCopiedTick";

export interface InfoCardProps {
  fileName: string;
  recordingId: string;
  createdAt?: string | null;
  duration: number;
  tags: readonly string[];
  formatTime: (seconds: number) => string;
  recordingType?: string | null;
  isRefined: boolean;
  onRename?: (name: string) => Promise<void>;
  recording: RecordingInfo;
  localFilesPresent: boolean;
}

const TYPE_BADGES: Readonly<Record<string, string>> = {
  live: "Live recorded",
  "pre-recorded": "Pre recorded",
};

function Dot() {
  return <span className="text-[#D1D5DB]">•</span>;
}

/** The folder holding a local recording's files, and what "Open folder" reveals. */
function localFolderOf(
  recording: RecordingInfo,
): { folder: string; reveal: string } | null {
  const isLocal = recording.file_location === "local";
  const source = isLocal ? recording.file_url : recording.transcript_location;
  const folder = source ? parentFolder(source) : null;
  if (!folder || !source) return null;
  return { folder, reveal: isLocal ? source : folder };
}

export function InfoCard(props: InfoCardProps) {
  const { recording } = props;
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(props.fileName);
  const [saving, setSaving] = useState(false);
  const [idCopied, markIdCopied] = useCopiedTick(1500);
  const local = props.localFilesPresent ? localFolderOf(recording) : null;
  const isLocal = recording.file_location === "local";

  const cancel = () => {
    setDraft(props.fileName);
    setEditing(false);
  };
  const save = async () => {
    const name = draft.trim();
    if (!name || name === props.fileName || !props.onRename) {
      cancel();
      return;
    }
    setSaving(true);
    try {
      await props.onRename(name);
      setEditing(false);
    } catch {
      // The editor stays open with the typed text; the screen words the failure.
    } finally {
      setSaving(false);
    }
  };
  const copyId = async () => {
    try {
      await navigator.clipboard.writeText(props.recordingId);
      markIdCopied();
    } catch (error) {
      console.error("[InfoCard] could not copy the recording id:", error);
    }
  };

  return (
    <Card>
      <div className="flex items-center gap-2">
        {editing ? (
          <>
            <input
              autoFocus
              aria-label="Recording name"
              className="flex-1 rounded-md border border-[#E5E7EB] px-2 py-1 text-[18px] font-semibold"
              value={draft}
              onChange={(event) => setDraft(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === "Enter") void save();
                if (event.key === "Escape") cancel();
              }}
            />
            <button
              type="button"
              aria-label="Save name"
              disabled={saving}
              onClick={() => void save()}
            >
              <Check size={18} />
            </button>
            <button type="button" aria-label="Cancel rename" onClick={cancel}>
              <X size={18} />
            </button>
          </>
        ) : (
          <>
            <h2 className="text-[20px] font-bold text-[#111827]">
              {props.fileName}
            </h2>
            {props.onRename && (
              <button
                type="button"
                title="Rename"
                aria-label="Rename"
                className="text-[#9CA3AF]"
                onClick={() => {
                  setDraft(props.fileName);
                  setEditing(true);
                }}
              >
                <Pencil size={16} />
              </button>
            )}
          </>
        )}
        <span className="rounded-full bg-[#F5F3FF] px-2 py-0.5 text-[12px] text-[#6D28D9]">
          {(props.recordingType && TYPE_BADGES[props.recordingType]) ||
            "Live recorded"}
        </span>
      </div>
      {local && (
        <div className="mt-3">
          <LocationCard
            title="Saved on this device"
            path={local.folder}
            revealPath={local.reveal}
          />
        </div>
      )}
      <div
        data-testid="info-meta"
        className="mt-3 flex flex-wrap items-center gap-2 text-[13px] text-[#6B7280]"
      >
        {props.createdAt && (
          <>
            <span>{formatInfoDateTime(props.createdAt)}</span>
            <Dot />
          </>
        )}
        <span>{props.formatTime(props.duration)}</span>
        {!local && (
          <>
            <Dot />
            {isLocal ? (
              <span className="flex items-center gap-1">
                <HardDrive size={14} /> Local
              </span>
            ) : (
              <span className="flex items-center gap-1 text-[#0078D4]">
                <Cloud size={14} /> {storageLocationLabel(recording)}
              </span>
            )}
          </>
        )}
        <Dot />
        <span>
          {recordedOnLabel(recording.source, recording.source_platform)}
        </span>
      </div>
      <div className="mt-2 flex flex-wrap gap-1.5">
        {props.isRefined && (
          <span className="rounded-full bg-[#FDF4FF] px-2 py-0.5 text-[12px] text-[#A21CAF]">
            ✨ Refined Transcript
          </span>
        )}
        {props.tags.map((tag) => (
          <span
            key={tag}
            className="rounded-full bg-[#F3F4F6] px-2 py-0.5 text-[12px] text-[#374151]"
          >
            {tag}
          </span>
        ))}
      </div>
      <div className="mt-3 flex items-center gap-2 text-[12px] text-[#6B7280]">
        <span>Recording ID</span>
        <span className="select-text font-mono">{props.recordingId}</span>
        <button
          type="button"
          title="Copy Recording ID"
          aria-label="Copy Recording ID"
          onClick={() => void copyId()}
        >
          {idCopied ? <Check size={14} color="#10B981" /> : <Copy size={14} />}
        </button>
      </div>
    </Card>
  );
}
