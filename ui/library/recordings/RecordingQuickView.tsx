import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import {
  Download,
  MessageSquare,
  SquareCheckBig,
  Users,
  X,
} from "lucide-react";
import { fetchRecordingContent } from "../../recordings/api/recordingContent";
import { AskTavroPanel } from "../assistant/AskTavroPanel";
import {
  fetchRecording,
  updateTranscriptSpeakers,
} from "../../recordings/api/recordingsApi";
import type { SpeakerMapping } from "../../recordings/model/recordingTypes";
import { writeTextFile } from "../../native/fs";
import { save } from "../../native/dialog";
import { describeError } from "../../session/api/errorText";
import { queryClient, queryKeys } from "../../session/api/queryClient";
import { deriveDetail } from "../details/detailDerived";
import { renameSpeakersLocally } from "../details/localSpeakers";
import {
  REGENERATE_FALLBACKS,
  regenerateNotes,
  regenerateRefusal,
  type RegenerateKind,
} from "../details/regenerateNotes";
import { EditSpeakersDialog } from "../widgets/EditSpeakersDialog";
import { PlainMarkdownText } from "../widgets/PlainMarkdownText";
import {
  RECORDING_SECTIONS,
  type RecordingSectionId,
} from "../widgets/recordingSections";
import { formatClock } from "./timeTexts";
import {
  transcriptDownloadText,
  transcriptFileName,
} from "./transcriptDownload";

export interface RecordingQuickViewProps {
  recordingId: string;
  initialSection: RecordingSectionId;
  onClose: () => void;
  onOpenFull: () => void;
}

function RegenerateLink({
  busy,
  kind,
  disabled,
  onPress,
}: {
  busy: RegenerateKind | null;
  kind: RegenerateKind;
  disabled: boolean;
  onPress: () => void;
}) {
  return (
    <button
      type="button"
      disabled={busy !== null || disabled}
      className="mb-2 text-[13px] font-medium text-[#FF6B6B] disabled:opacity-50"
      onClick={onPress}
    >
      {busy === kind && kind === "summary" ? "Regenerating…" : "Regenerate"}
    </button>
  );
}

/** A modal with a recording's notes, speakers and transcript by tab. */
export function RecordingQuickView({
  recordingId,
  initialSection,
  onClose,
  onOpenFull,
}: RecordingQuickViewProps) {
  const [tab, setTab] = useState<RecordingSectionId>(initialSection);
  const [busy, setBusy] = useState<RegenerateKind | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [editing, setEditing] = useState(false);
  // The speakers dialog shows only its own save's failure, never an earlier one of the view.
  const [speakersError, setSpeakersError] = useState<string | null>(null);
  const [savingSpeakers, setSavingSpeakers] = useState(false);
  const record = useQuery({
    queryKey: [queryKeys.recording, recordingId],
    queryFn: () => fetchRecording(recordingId),
  });
  const data = record.data;
  const content = useQuery({
    queryKey: [queryKeys.recordingContent, recordingId, data?.file_location],
    queryFn: () => fetchRecordingContent(data!),
    enabled: data !== undefined,
  });
  const values = deriveDetail(content.data, data);
  const summary =
    typeof content.data?.transcript_data.summary === "string"
      ? content.data.transcript_data.summary
      : null;

  const markStale = () => {
    void queryClient.invalidateQueries({
      queryKey: [queryKeys.recordingContent, recordingId],
    });
    void queryClient.invalidateQueries({
      queryKey: [queryKeys.recording, recordingId],
    });
  };

  const regenerate = async (kind: RegenerateKind) => {
    if (!data) return;
    const refusal = regenerateRefusal(values.segments, data);
    if (refusal) return setError(refusal);
    setBusy(kind);
    setError(null);
    try {
      const language = typeof data.language === "string" ? data.language : null;
      await regenerateNotes(kind, data, values.segments, language);
      markStale();
    } catch (failure) {
      setError(describeError(failure, REGENERATE_FALLBACKS[kind]));
    } finally {
      setBusy(null);
    }
  };

  const renameSpeakers = async (mapping: SpeakerMapping) => {
    const location = data?.transcript_location;
    if (!data || !location || Object.keys(mapping).length === 0) {
      setEditing(false);
      return;
    }
    setSavingSpeakers(true);
    try {
      await updateTranscriptSpeakers(recordingId, location, mapping);
      await renameSpeakersLocally(data, mapping);
      setEditing(false);
      markStale();
    } catch (failure) {
      const text = describeError(failure, "Could not rename speakers.");
      setError(text);
      setSpeakersError(text);
    } finally {
      setSavingSpeakers(false);
    }
  };

  const download = async () => {
    if (values.segments.length === 0)
      return setError("There is no transcript to download.");
    try {
      const path = await save({
        defaultPath: transcriptFileName(data?.file_name),
        filters: [{ name: "Text", extensions: ["txt"] }],
      });
      if (!path) return;
      await writeTextFile(
        path,
        transcriptDownloadText(
          data?.file_name ?? "",
          data?.created_at,
          values.segments,
        ),
      );
    } catch (failure) {
      setError(describeError(failure, "Failed to download transcript."));
    }
  };

  return (
    <div
      data-testid="quick-view-backdrop"
      className="fixed inset-0 z-dialog flex items-center justify-center bg-black/50 p-6"
      onClick={onClose}
    >
      <div
        role="dialog"
        aria-label="Quick view"
        className="flex h-[85vh] w-full max-w-[720px] flex-col rounded-2xl bg-white shadow-2xl"
        onClick={(event) => event.stopPropagation()}
      >
        <div className="flex items-center gap-2 border-b border-[#F3F4F6] px-5 py-3">
          <button
            type="button"
            title="Open full recording"
            className="flex-1 truncate text-left text-[17px] font-semibold text-[#111827] hover:underline"
            onClick={() => {
              onClose();
              onOpenFull();
            }}
          >
            {data?.file_name || "Recording"}
          </button>
          {tab === "transcript" && values.segments.length > 0 && (
            <button
              type="button"
              title="Download transcript"
              aria-label="Download transcript"
              onClick={() => void download()}
            >
              <Download size={18} />
            </button>
          )}
          <button type="button" aria-label="Close" onClick={onClose}>
            <X size={18} />
          </button>
        </div>
        <div
          role="tablist"
          className="flex gap-1 border-b border-[#F3F4F6] px-3 py-2"
        >
          {RECORDING_SECTIONS.map(({ id, label, icon: Icon }) => (
            <button
              key={id}
              type="button"
              role="tab"
              aria-selected={tab === id}
              className={`flex items-center gap-1.5 rounded-lg px-3 py-1.5 text-[13px] ${tab === id ? "bg-[#FF6B6B] text-white" : "text-[#374151] hover:bg-gray-100"}`}
              onClick={() => setTab(id)}
            >
              <Icon size={14} /> {label}
            </button>
          ))}
        </div>
        <div
          className="flex-1 overflow-y-auto px-5 py-4 text-[14px] text-[#374151]"
          data-testid="quick-view-body"
        >
          {error && <p className="mb-3 text-[13px] text-[#EF4444]">{error}</p>}
          {tab === "summary" && (
            <>
              <RegenerateLink
                busy={busy}
                kind="summary"
                disabled={values.segments.length === 0}
                onPress={() => void regenerate("summary")}
              />
              {summary ? (
                <PlainMarkdownText text={summary} />
              ) : (
                <p>No summary available</p>
              )}
            </>
          )}
          {tab === "actions" && (
            <>
              <RegenerateLink
                busy={busy}
                kind="action-items"
                disabled={values.segments.length === 0}
                onPress={() => void regenerate("action-items")}
              />
              {values.actionItems.length > 0 ? (
                <ul className="flex flex-col gap-2">
                  {values.actionItems.map((item, index) => (
                    <li key={index} className="flex gap-2">
                      <SquareCheckBig
                        size={16}
                        className="mt-0.5 text-[#FF6B6B]"
                      />
                      <PlainMarkdownText text={item} />
                    </li>
                  ))}
                </ul>
              ) : (
                <p>No action items found</p>
              )}
            </>
          )}
          {tab === "speakers" && (
            <>
              <button
                type="button"
                disabled={values.speakers.length === 0}
                className="mb-2 text-[13px] font-medium text-[#FF6B6B] disabled:opacity-50"
                onClick={() => {
                  setSpeakersError(null);
                  setEditing(true);
                }}
              >
                Rename
              </button>
              {values.speakers.length > 0 ? (
                <ul className="flex flex-col gap-2">
                  {values.speakers.map((speaker) => (
                    <li key={speaker} className="flex items-center gap-2">
                      <Users size={16} /> {speaker}
                    </li>
                  ))}
                </ul>
              ) : (
                <p>No speakers identified</p>
              )}
            </>
          )}
          {tab === "ask-tavro" && data && (
            <AskTavroPanel
              recordingTitle={data.file_name}
              segments={values.segments}
              defaultOpen
            />
          )}
          {tab === "transcript" &&
            (values.segments.length > 0 ? (
              <div className="flex flex-col gap-2">
                {values.segments.map((segment, index) => (
                  <p key={index} data-testid="quick-segment">
                    {typeof segment.start === "number" && (
                      <span className="mr-2 text-[#9CA3AF]">
                        {formatClock(segment.start)}
                      </span>
                    )}
                    {segment.speaker !== undefined &&
                      segment.speaker !== null && (
                        <span className="mr-2 font-semibold">
                          {String(segment.speaker)}
                        </span>
                      )}
                    {segment.text}
                  </p>
                ))}
              </div>
            ) : (
              <p className="flex items-center gap-2">
                <MessageSquare size={16} /> No transcript available
              </p>
            ))}
        </div>
        {editing && (
          <EditSpeakersDialog
            speakers={values.speakers}
            saving={savingSpeakers}
            error={speakersError}
            onCancel={() => setEditing(false)}
            onSave={(mapping) => void renameSpeakers(mapping)}
          />
        )}
      </div>
    </div>
  );
}
