import { memo } from "react";
import {
  Calendar,
  Clock,
  Cloud,
  HardDrive,
  Share2,
  UploadCloud,
} from "lucide-react";
import {
  recordingTags,
  type RecordingInfo,
} from "../../recordings/model/recordingTypes";
import {
  LOCAL_DEVICE_LABEL,
  localSourceLabel,
  storageLocationLabel,
} from "../../recordings/api/recordingLocation";
import { RecordingActionsMenu } from "../widgets/RecordingActionsMenu";
import type { RecordingSectionId } from "../widgets/recordingSections";
import { SourceBadge } from "../widgets/SourceBadge";
import { typeChipText } from "./listRows";
import { formatRowDate, formatRowDuration } from "./timeTexts";

function Place({ row }: { row: RecordingInfo }) {
  if (row.pending_sync)
    return (
      <span className="flex items-center gap-1 text-[#B45309]">
        <UploadCloud size={13} /> Waiting to sync
      </span>
    );
  if (row.file_location === "local")
    return (
      <span className="flex items-center gap-1">
        <HardDrive size={13} />
        {row.is_on_other_device ? localSourceLabel(row) : LOCAL_DEVICE_LABEL}
      </span>
    );
  return (
    <span className="flex items-center gap-1">
      <Cloud size={13} /> {storageLocationLabel(row, { compact: true })}
    </span>
  );
}

export interface RecordingRowProps {
  row: RecordingInfo;
  onOpen: (row: RecordingInfo) => void;
  onSection: (row: RecordingInfo, section: RecordingSectionId) => void;
  onDelete: (row: RecordingInfo) => void;
  onShare: (row: RecordingInfo) => void;
}

/** One row of the list; drawn again only when its record or handlers change. */
export const RecordingRow = memo(function RecordingRow({
  row,
  onOpen,
  onSection,
  onDelete,
  onShare,
}: RecordingRowProps) {
  const tags = recordingTags(row);
  const elsewhere = row.is_on_other_device === true;
  return (
    <li
      data-testid="recording-row"
      data-id={String(row.id)}
      data-pending={row.pending_sync ? "true" : undefined}
      title={
        elsewhere
          ? "Saved on another device. Open it on that device."
          : undefined
      }
      className={`flex cursor-pointer items-start gap-3 rounded-xl border border-[#EEF0F3] bg-white p-4 hover:shadow-sm ${elsewhere ? "opacity-70" : ""}`}
      onClick={() => onOpen(row)}
    >
      <div className="min-w-0 flex-1">
        <p
          className="truncate text-[15px] font-semibold text-[#111827]"
          data-testid="row-title"
        >
          {row.file_name}
        </p>
        <div className="mt-1 flex flex-wrap items-center gap-3 text-[12px] text-[#6B7280]">
          <span className="flex items-center gap-1">
            <Calendar size={13} /> {formatRowDate(row.created_at)}
          </span>
          <span className="flex items-center gap-1">
            <Clock size={13} /> {formatRowDuration(row.duration)}
          </span>
          <Place row={row} />
          <SourceBadge
            source={row.source}
            platform={row.source_platform}
            label="family"
          />
        </div>
        <div className="mt-2 flex flex-wrap gap-1.5 text-[11px]">
          <span className="rounded-full bg-[#F5F3FF] px-2 py-0.5 text-[#6D28D9]">
            {typeChipText(row.recording_type)}
          </span>
          {tags.slice(0, 3).map((tag) => (
            <span
              key={tag}
              className="rounded-full bg-[#F3F4F6] px-2 py-0.5 text-[#374151]"
            >
              {tag}
            </span>
          ))}
          {tags.length > 3 && (
            <span className="rounded-full bg-[#F3F4F6] px-2 py-0.5 text-[#374151]">
              …
            </span>
          )}
        </div>
      </div>
      {!elsewhere && !row.pending_sync && (
        <button
          type="button"
          aria-label="Share"
          title="Share"
          onClick={(event) => {
            event.stopPropagation();
            onShare(row);
          }}
          className="rounded-lg p-1.5 text-[#6B7280] hover:bg-gray-100"
        >
          <Share2 size={18} />
        </button>
      )}
      {!elsewhere && (
        <RecordingActionsMenu
          onOpenSection={(section) => onSection(row, section)}
          onDelete={() => onDelete(row)}
        />
      )}
    </li>
  );
});
