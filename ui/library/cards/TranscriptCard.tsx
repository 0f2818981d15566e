import { useEffect, useMemo, useState } from "react";
import { EllipsisVertical, FileText, Loader2, Pencil } from "lucide-react";
import {
  EditSpeakersDialog,
  type SpeakerMapping,
} from "../widgets/EditSpeakersDialog";
import { Card, CopyButton, MoreLink } from "./CardParts";
import { Sheet } from "./Sheet";
import { mergeSpeakerRuns, previewText, type SegmentLike } from "./speakerRuns";
import { copyText, useCopiedTick } from "./useCopiedTick";

export interface RefineButtonProps {
  label: string;
  isRefining: boolean;
  onPress: () => void;
}

export interface TranscriptCardProps {
  segments: readonly SegmentLike[];
  title: string;
  hideSpeaker: boolean;
  currentPosition: number;
  formatTime: (seconds: number) => string;
  onSeek: (seconds: number) => void;
  speakers: readonly string[];
  onRenameSpeakers?: (mapping: SpeakerMapping) => Promise<void>;
  savingSpeakers: boolean;
  refineButton?: RefineButtonProps;
}

function hasSpeaker(speaker: unknown): boolean {
  return speaker !== undefined && speaker !== null;
}

/** One paragraph per segment, "<speaker>: <text>" where a speaker is shown. */
export function transcriptCopyText(
  segments: readonly SegmentLike[],
  hideSpeaker: boolean,
): string {
  return segments
    .map((s) =>
      hideSpeaker || !hasSpeaker(s.speaker)
        ? s.text
        : `${String(s.speaker)}: ${s.text}`,
    )
    .join("\n\n");
}

export function TranscriptCard(props: TranscriptCardProps) {
  const { segments, hideSpeaker } = props;
  const entries = useMemo(() => mergeSpeakerRuns(segments), [segments]);
  const [copied, markCopied] = useCopiedTick(2000);
  const [sheetOpen, setSheetOpen] = useState(false);
  const [menuOpen, setMenuOpen] = useState(false);
  const [editing, setEditing] = useState(false);
  const canEditSpeakers = Boolean(props.onRenameSpeakers) && !hideSpeaker;

  useEffect(() => {
    if (!menuOpen) return;
    const close = () => setMenuOpen(false);
    document.addEventListener("click", close);
    return () => document.removeEventListener("click", close);
  }, [menuOpen]);

  const copy = () =>
    void copyText(transcriptCopyText(segments, hideSpeaker), markCopied).catch(
      (error: unknown) => console.error("[TranscriptCard] copy failed:", error),
    );
  const copyButton = segments.length > 0 && (
    <CopyButton label="Copy transcript" copied={copied} onCopy={copy} />
  );

  const save = async (mapping: SpeakerMapping) => {
    try {
      await props.onRenameSpeakers?.(mapping);
      setEditing(false);
    } catch {
      // The screen shows the failure; the dialog stays open for another try.
    }
  };

  return (
    <Card testId="transcript-card">
      <div className="mb-2 flex items-center gap-2">
        <FileText size={18} className="text-[#FF6B6B]" />
        <h3 className="flex-1 font-semibold text-[#111827]">{props.title}</h3>
        {copyButton}
        {canEditSpeakers && (
          <div className="relative">
            <button
              type="button"
              aria-label="More"
              className="rounded-md p-1.5 text-[#9CA3AF] hover:bg-gray-100"
              onClick={(event) => {
                event.stopPropagation();
                setMenuOpen((open) => !open);
              }}
            >
              <EllipsisVertical size={16} />
            </button>
            {menuOpen && (
              <div
                role="menu"
                className="absolute right-0 top-full z-20 mt-1 w-44 rounded-lg border border-[#E5E7EB] bg-white py-1 shadow-lg"
              >
                <button
                  type="button"
                  role="menuitem"
                  className="flex w-full items-center gap-2 px-3 py-2 text-[14px] hover:bg-gray-50"
                  onClick={() => {
                    setMenuOpen(false);
                    setEditing(true);
                  }}
                >
                  <Pencil size={14} /> Edit Speakers
                </button>
              </div>
            )}
          </div>
        )}
      </div>
      {entries.length > 0 ? (
        <>
          <p
            data-testid="transcript-preview"
            className="line-clamp-4 text-[14px] text-[#374151]"
          >
            {previewText(entries[0]!.text)}
          </p>
          <MoreLink
            label="View Full Transcript"
            onPress={() => setSheetOpen(true)}
          />
        </>
      ) : (
        <p className="text-[14px] text-[#6B7280]">
          No transcript generated for this recording
        </p>
      )}
      {props.refineButton && (
        <button
          type="button"
          disabled={props.refineButton.isRefining}
          className="mt-3 flex w-full items-center justify-center gap-2 rounded-xl bg-[#FF6B6B] py-2.5 font-medium text-white disabled:opacity-70"
          onClick={props.refineButton.onPress}
        >
          {props.refineButton.isRefining ? (
            <Loader2 size={16} className="animate-spin" />
          ) : (
            <Pencil size={16} />
          )}
          {props.refineButton.label}
        </button>
      )}
      {sheetOpen && (
        <Sheet
          title={props.title}
          actions={copyButton}
          onClose={() => setSheetOpen(false)}
        >
          <div className="flex flex-col gap-3" data-testid="transcript-sheet">
            {entries.map((entry, index) => {
              const time = props.formatTime(Math.floor(entry.start ?? 0));
              const seek = () => {
                if (entry.start !== null) props.onSeek(entry.start);
              };
              if (hideSpeaker)
                return (
                  <p key={index} className="text-[14px] text-[#374151]">
                    <button
                      type="button"
                      className="mr-1 text-[#FF6B6B]"
                      onClick={seek}
                    >
                      [{time}]
                    </button>
                    {entry.text}
                  </p>
                );
              const current =
                entry.start !== null &&
                props.currentPosition >= entry.start &&
                (entry.end === null || props.currentPosition < entry.end);
              return (
                <div key={index} data-testid="transcript-entry">
                  <div className="flex items-center gap-2">
                    <button
                      type="button"
                      className="rounded bg-[#F3F4F6] px-1.5 text-[12px] text-[#6B7280]"
                      onClick={seek}
                    >
                      {time}
                    </button>
                    {entry.speaker !== null && (
                      <span className="text-[13px] font-bold text-[#4B5563]">
                        {entry.speaker}
                      </span>
                    )}
                    {current && (
                      <span
                        data-testid="current-entry"
                        className="h-2 w-2 rounded-full bg-[#FF6B6B]"
                      />
                    )}
                  </div>
                  <p className="mt-1 text-[14px] text-[#374151]">
                    {entry.text}
                  </p>
                </div>
              );
            })}
          </div>
        </Sheet>
      )}
      {editing && (
        <EditSpeakersDialog
          speakers={props.speakers}
          saving={props.savingSpeakers}
          onCancel={() => setEditing(false)}
          onSave={(mapping) => void save(mapping)}
        />
      )}
    </Card>
  );
}
