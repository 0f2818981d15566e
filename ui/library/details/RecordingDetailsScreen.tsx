import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useNavigate, useParams, useSearchParams } from "react-router-dom";
import { recordingTags } from "../../recordings/model/recordingTypes";
import { PageHeader } from "../../common/components/PageHeader";
import { ConfirmDialog } from "../../common/components/ConfirmDialog";
import { AlertDialog } from "../../common/alerts/AlertDialog";
import { describeError, driveErrorMessage } from "../../session/api/errorText";
import {
  isGoogleDriveRecording,
  isOneDriveRecording,
} from "../../recordings/api/recordingLocation";
import { ActionItemsCard } from "../cards/ActionItemsCard";
import { invalidateRecordings } from "../../recordings/api/cache";
import { AskTavroPanel } from "../assistant/AskTavroPanel";
import {
  AttachmentsSection,
  attachmentsQuery,
} from "../cards/AttachmentsSection";
import { MoveToCloudButton } from "../sharing/MoveToCloudButton";
import { AudioPlaybackCard } from "../cards/AudioPlaybackCard";
import { DeleteRecordingButton } from "../cards/DeleteRecordingButton";
import { InfoCard } from "../cards/InfoCard";
import {
  canRegenerateActionItems,
  canRegenerateSummary,
} from "../cards/placeholders";
import { SummaryCard } from "../cards/SummaryCard";
import { TranscriptCard } from "../cards/TranscriptCard";
import { deleteMessage } from "../recordings/deleteMessage";
import { formatClock } from "../recordings/timeTexts";
import { deriveDetail } from "./detailDerived";
import {
  ErrorBanner,
  GapsWarning,
  Note,
  RefiningBanner,
} from "./DetailNotices";
import { useAudioPlayer } from "./useAudioPlayer";
import { useDetailActions } from "./useDetailActions";
import { useRecordingData } from "./useRecordingData";
import { useRefinement } from "./useRefinement";
import { useSectionScroll } from "./useSectionScroll";
import { useTranslation } from "./useTranslation";

const DELETE_AUDIO_MESSAGE = [
  "The audio file cannot be recovered after deletion.",
  "Your transcript, summary, action items, attachments and recording information will remain available.",
  "Refining the transcript re-processes the original audio, so this recording can no longer be refined once the audio is deleted.",
].join("\n\n");

function Header() {
  const navigate = useNavigate();
  return (
    <PageHeader title="Recording Details" onBack={() => navigate("/history")} />
  );
}

/** One recording in full: header, audio, transcript, notes, attachments and deletion. */
export function RecordingDetailsScreen() {
  const id = useParams().id ?? "";
  const section = useSearchParams()[0].get("section");
  const navigate = useNavigate();
  const { record, available, content } = useRecordingData(id);
  const data = record.data;
  const values = deriveDetail(content.data, data);
  const actions = useDetailActions(id, data);
  const audioUrl = content.data?.audio_url ?? null;
  const audioPath = content.data?.audio_path ?? null;
  const audio = useAudioPlayer(audioUrl, audioPath, data?.file_name ?? "");
  const refinement = useRefinement(id);
  const translation = useTranslation({
    id,
    record: data,
    content: content.data,
    summary: values.summary,
    actionItems: values.actionItems,
    contentLanguage: values.contentLanguage,
    onError: actions.setBanner,
  });
  const [confirmDelete, setConfirmDelete] = useState(false);
  const [confirmAudio, setConfirmAudio] = useState(false);

  // The attachments draw nothing until their list is there: the scroll waits for that answer.
  const attachments = useQuery({
    ...attachmentsQuery(id),
    enabled: section === "attachments",
  });
  useSectionScroll(
    id,
    section,
    data !== undefined &&
      !content.isPending &&
      (section !== "attachments" || !attachments.isPending),
  );

  if (record.isPending && id !== "")
    return <p className="p-6 text-[#6B7280]">Loading Details...</p>;
  if (!data)
    return <p className="p-6 text-[#EF4444]">Could not load this recording.</p>;
  if (data.file_location === "local" && available.data === false)
    return (
      <div className="flex min-h-full flex-col bg-app-bg">
        <Header />
        <div className="m-6 rounded-2xl border border-[#EEF0F3] bg-white p-6">
          <h2 className="mb-2 text-[17px] font-semibold text-[#111827]">
            Not available on this device
          </h2>
          <p className="text-[14px] text-[#6B7280]">
            This recording was saved locally on a different device. Its
            transcript, summary, and audio only exist there — open it on the
            device it was recorded on to view its content.
          </p>
        </div>
      </div>
    );

  const audioGone = actions.audioDeleted || data.is_audio_file_deleted === true;
  const isDrive = isGoogleDriveRecording(data) || isOneDriveRecording(data);
  const contentError = content.isError
    ? describeError(
        content.error,
        "Could not load this recording's transcript, summary, or audio.",
      )
    : null;
  const busy = actions.busy;
  const refineLabel = refinement.refining
    ? "Refining..."
    : values.segments.length > 0
      ? "Refine Transcript"
      : "Generate Transcript";
  const shownSummary = translation.summary ?? values.summary;
  const shownItems = translation.actionItems ?? values.actionItems;

  return (
    <div className="flex min-h-full flex-col bg-app-bg">
      <Header />
      <div className="mx-auto flex w-full max-w-[820px] flex-col gap-4 p-5">
        {actions.banner && (
          <ErrorBanner
            text={actions.banner}
            onDismiss={() => actions.setBanner(null)}
          />
        )}
        {contentError && !isDrive && (
          <ErrorBanner
            text={contentError}
            action={
              <button
                type="button"
                className="font-medium"
                onClick={() => void content.refetch()}
              >
                Retry
              </button>
            }
          />
        )}
        {refinement.refining && (
          <RefiningBanner
            phase={refinement.phase}
            progress={refinement.progress}
          />
        )}
        <InfoCard
          fileName={data.file_name}
          recordingId={String(data.id)}
          createdAt={data.created_at}
          duration={typeof data.duration === "number" ? data.duration : 0}
          tags={recordingTags(data)}
          formatTime={formatClock}
          recordingType={
            typeof data.recording_type === "string" ? data.recording_type : null
          }
          isRefined={values.refined}
          onRename={actions.rename}
          recording={data}
          localFilesPresent={available.data === true}
        />
        {!audioGone && audio.playable && (
          <>
            <audio
              {...audio.bind}
              className="hidden"
              data-testid="detail-audio"
            />
            <AudioPlaybackCard
              isPlaying={audio.playing}
              currentPosition={audio.position}
              totalDuration={audio.loadedLength || data.duration || 0}
              playbackSpeed={audio.rate}
              formatTime={formatClock}
              onPlayPause={audio.playPause}
              onSkipForward={() => audio.skip(10)}
              onSkipBackward={() => audio.skip(-10)}
              onSpeedChange={audio.setSpeed}
              onSeek={audio.seek}
              onDeleteAudio={
                refinement.refining ? undefined : () => setConfirmAudio(true)
              }
              isDeletingAudio={actions.deletingAudio}
            />
            {audio.preparing && !audio.error && <Note>Preparing audio...</Note>}
            {audio.error && (
              <ErrorBanner text={audio.error} onDismiss={audio.clearError} />
            )}
          </>
        )}
        {audioGone && (
          <Note>
            The audio recording has been permanently deleted. Your transcript,
            summary and action items are still available.
          </Note>
        )}
        {!audioGone &&
          content.isSuccess &&
          ((!audioUrl && !audioPath) || audio.localUnreadable) &&
          data.file_location === "local" && (
            <Note>
              This recording's audio file could not be found on this device.
              Your transcript, summary and action items are still shown below.
            </Note>
          )}
        {content.isPending ? (
          <Note>Loading transcript…</Note>
        ) : (
          <TranscriptCard
            segments={values.segments}
            title={values.refined ? "Refined Transcript" : "Transcript"}
            hideSpeaker={!values.refined}
            currentPosition={audio.position}
            formatTime={formatClock}
            onSeek={audio.seek}
            speakers={values.speakers}
            onRenameSpeakers={
              values.refined ? actions.renameSpeakers : undefined
            }
            savingSpeakers={actions.savingSpeakers}
            refineButton={
              !values.refined && !audioGone
                ? {
                    label: refineLabel,
                    isRefining: refinement.refining,
                    onPress: () =>
                      refinement.start(
                        data,
                        audioPath
                          ? { localPath: audioPath }
                          : audioUrl
                            ? { url: audioUrl }
                            : null,
                        values.contentLanguage,
                      ),
                  }
                : undefined
            }
          />
        )}
        {content.isSuccess &&
          values.segments.length === 0 &&
          !values.refined && <GapsWarning />}
        <SummaryCard
          isSummarizing={busy === "summary"}
          summary={shownSummary}
          onRegenerate={() =>
            actions.regenerate(
              "summary",
              values.segments,
              values.contentLanguage,
            )
          }
          canRegenerate={canRegenerateSummary(busy !== null, values.summary)}
          canTranslate={values.needsTranslation && values.summary !== null}
          isTranslating={translation.translating}
          showingTranslation={translation.showingSummary}
          onTranslate={() => translation.press("summary")}
        />
        <ActionItemsCard
          isGenerating={busy === "action-items"}
          actionItems={shownItems}
          canRegenerate={canRegenerateActionItems(
            busy !== null,
            values.actionItems,
            values.noneFound,
          )}
          onRegenerate={() =>
            actions.regenerate(
              "action-items",
              values.segments,
              values.contentLanguage,
            )
          }
          noneFound={values.noneFound}
          canTranslate={
            values.needsTranslation && values.actionItems.length > 0
          }
          isTranslating={translation.translating}
          showingTranslation={translation.showingActions}
          onTranslate={() => translation.press("actions")}
        />
        <AskTavroPanel
          recordingTitle={data.file_name}
          segments={values.segments}
          defaultOpen={section === "ask-tavro"}
        />
        {data.file_location === "local" && !audioGone && (
          <MoveToCloudButton
            recording={data}
            onMoved={() => {
              invalidateRecordings();
              navigate("/history");
            }}
          />
        )}
        <AttachmentsSection recordingId={id} />
        <DeleteRecordingButton onPress={() => setConfirmDelete(true)} />
      </div>
      {confirmDelete && (
        <ConfirmDialog
          title="Delete Recording"
          message={deleteMessage(data.file_name)}
          confirmLabel="Delete"
          onCancel={() => setConfirmDelete(false)}
          onConfirm={() => {
            setConfirmDelete(false);
            void actions.removeRecording();
          }}
        />
      )}
      {confirmAudio && (
        <ConfirmDialog
          title={
            actions.deletingAudio ? "Deleting Audio..." : "Delete Audio File?"
          }
          message={
            actions.deletingAudio
              ? "Please wait while we delete the audio file."
              : DELETE_AUDIO_MESSAGE
          }
          confirmLabel="Delete Audio"
          onCancel={() => {
            if (!actions.deletingAudio) setConfirmAudio(false);
          }}
          onConfirm={() => {
            if (actions.deletingAudio) return;
            void actions.removeAudio().then((deleted) => {
              setConfirmAudio(false);
              if (deleted) audio.stop();
            });
          }}
        />
      )}
      {contentError && isDrive && (
        <AlertDialog
          type="error"
          title="Cloud Sync Issue"
          message={driveErrorMessage(contentError)}
          buttons={[
            {
              label: "OK",
              style: "primary",
              onClick: () => navigate("/history"),
            },
          ]}
          onClose={() => navigate("/history")}
        />
      )}
      {refinement.result && (
        <AlertDialog
          type={refinement.result.type}
          title={refinement.result.title}
          message={refinement.result.message}
          buttons={[
            { label: "OK", style: "primary", onClick: refinement.closeResult },
          ]}
          onClose={refinement.closeResult}
        />
      )}
    </div>
  );
}
