import { useEffect, useMemo, useRef, useState } from "react";
import { useNavigate, useParams } from "react-router-dom";
import { useQuery } from "@tanstack/react-query";
import { AlertCircle, Calendar, Clock, Paperclip, User } from "lucide-react";
import { openUrl } from "../../native/opener";
import { describeError } from "../../session/api/errorText";
import { queryKeys } from "../../session/api/queryClient";
import { Spinner } from "../../common/components/Spinner";
import { PageHeader } from "../../common/components/PageHeader";
import { ActionItemsCard } from "../cards/ActionItemsCard";
import { AudioPlaybackCard } from "../cards/AudioPlaybackCard";
import { actionItemsNoneFound } from "../cards/placeholders";
import { SummaryCard } from "../cards/SummaryCard";
import { TranscriptCard } from "../cards/TranscriptCard";
import { fetchSharedRecording } from "./shareApi";
import {
  parseSharedRecording,
  sharedDateText,
  sharedTime,
  speakersInOrder,
  type SharedRecording,
} from "./sharedRecording";

function Header() {
  const navigate = useNavigate();
  return <PageHeader title="Shared Recording" onBack={() => navigate("/")} />;
}

export function SharedRecordingScreen() {
  const { token = "" } = useParams();
  const navigate = useNavigate();
  const query = useQuery({
    queryKey: [queryKeys.sharedRecording, token],
    queryFn: async () =>
      parseSharedRecording(await fetchSharedRecording(token)),
    enabled: token !== "",
    retry: false,
  });
  if (query.isPending && token !== "")
    return (
      <div className="flex flex-col">
        <Header />
        <div className="flex flex-col items-center gap-2 py-16 text-app-text-secondary">
          <Spinner size={28} />
          <p>Loading shared recording...</p>
        </div>
      </div>
    );
  if (query.isError || !query.data)
    return (
      <div className="flex flex-col">
        <Header />
        <div className="flex flex-col items-center gap-3 py-16 text-center">
          <AlertCircle size={56} color="#EF4444" />
          <p className="text-[18px] font-bold">Unable to Load</p>
          <p className="text-[14px] text-app-text-secondary">
            {describeError(
              query.error,
              "This share link is invalid or has expired.",
            )}
          </p>
          <button
            type="button"
            onClick={() => navigate("/")}
            className="rounded-xl bg-app-primary px-5 py-2 font-semibold text-white"
          >
            Go Home
          </button>
        </div>
      </div>
    );
  return (
    <div className="flex flex-col">
      <Header />
      <SharedRecordingView shared={query.data} />
    </div>
  );
}

function SharedRecordingView({ shared }: { shared: SharedRecording }) {
  const audio = useRef<HTMLAudioElement>(null);
  const [playing, setPlaying] = useState(false);
  const [position, setPosition] = useState(0);
  const [elementLength, setElementLength] = useState<number | null>(null);
  const [speed, setSpeed] = useState(1);
  const [playError, setPlayError] = useState<string | null>(null);
  const [summaryEnglish, setSummaryEnglish] = useState(false);
  const [itemsEnglish, setItemsEnglish] = useState(false);

  useEffect(() => {
    if (audio.current) audio.current.playbackRate = speed;
  }, [speed, shared.audioUrl]);

  const length = elementLength ?? shared.duration ?? 0;
  const seek = (seconds: number) => {
    const target = Math.min(Math.max(seconds, 0), length);
    if (audio.current) audio.current.currentTime = target;
    setPosition(target);
  };
  const speakers = useMemo(
    () => speakersInOrder(shared.segments),
    [shared.segments],
  );
  const canTranslateSummary = Boolean(shared.summary && shared.summaryEn);
  const canTranslateItems = Boolean(
    shared.actionItemsEn?.length && shared.actionItems.length,
  );

  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-4 py-4">
      <div
        className="rounded-2xl border border-app-border bg-app-card p-4"
        data-testid="shared-info"
      >
        <h2 className="text-[20px] font-bold">
          {shared.title || "Shared Recording"}
        </h2>
        <div className="mt-1 flex flex-wrap items-center gap-3 text-[13px] text-app-text-secondary">
          {shared.sharedBy && (
            <span className="flex items-center gap-1">
              <User size={14} />
              Shared by {shared.sharedBy}
            </span>
          )}
          <span className="flex items-center gap-1">
            <Calendar size={14} />
            {sharedDateText(shared.createdAt)}
          </span>
          <span className="flex items-center gap-1">
            <Clock size={14} />
            {sharedTime(shared.duration)}
          </span>
        </div>
        {shared.tags.length > 0 && (
          <div className="mt-2 flex flex-wrap gap-1">
            {shared.tags.map((tag) => (
              <span
                key={tag}
                className="rounded-full bg-app-bg px-2 py-0.5 text-[11px]"
              >
                {tag}
              </span>
            ))}
          </div>
        )}
      </div>
      {shared.audioUrl && (
        <>
          <audio
            ref={audio}
            src={shared.audioUrl}
            preload="auto"
            hidden
            onLoadedMetadata={(e) => {
              e.currentTarget.volume = 1;
              const d = e.currentTarget.duration;
              if (Number.isFinite(d) && d > 0) setElementLength(d);
            }}
            onTimeUpdate={(e) => setPosition(e.currentTarget.currentTime)}
            onPlay={() => setPlaying(true)}
            onPause={() => setPlaying(false)}
            onEnded={() => setPlaying(false)}
            onCanPlay={() => setPlayError(null)}
            onError={(e) => {
              const code = e.currentTarget.error?.code;
              setPlayError(
                code
                  ? `Could not play the audio (code ${code}).`
                  : "Could not play the audio.",
              );
            }}
          />
          <AudioPlaybackCard
            isPlaying={playing}
            currentPosition={position}
            totalDuration={length}
            playbackSpeed={speed}
            formatTime={sharedTime}
            onPlayPause={() => {
              const el = audio.current;
              if (!el) return;
              if (el.paused) void el.play().catch(() => undefined);
              else el.pause();
            }}
            onSkipForward={() => seek(position + 10)}
            onSkipBackward={() => seek(position - 10)}
            onSpeedChange={setSpeed}
            onSeek={seek}
            isDeletingAudio={false}
          />
          {playError && (
            <p
              role="alert"
              className="rounded-xl bg-[#FEE2E2] px-3 py-2 text-[13px] text-[#B91C1C]"
            >
              {playError}
            </p>
          )}
        </>
      )}
      <TranscriptCard
        segments={shared.segments}
        title={shared.title || "Shared Recording"}
        hideSpeaker={speakers.length <= 1}
        currentPosition={position}
        formatTime={sharedTime}
        onSeek={seek}
        speakers={speakers}
        savingSpeakers={false}
      />
      <SummaryCard
        isSummarizing={false}
        summary={
          summaryEnglish && shared.summaryEn ? shared.summaryEn : shared.summary
        }
        canRegenerate={false}
        canTranslate={canTranslateSummary}
        isTranslating={false}
        showingTranslation={summaryEnglish}
        onTranslate={() => setSummaryEnglish((v) => !v)}
      />
      <ActionItemsCard
        isGenerating={false}
        actionItems={
          itemsEnglish && shared.actionItemsEn
            ? shared.actionItemsEn
            : shared.actionItems
        }
        canRegenerate={false}
        noneFound={actionItemsNoneFound(shared.actionItems, shared.summary)}
        canTranslate={canTranslateItems}
        isTranslating={false}
        showingTranslation={itemsEnglish}
        onTranslate={() => setItemsEnglish((v) => !v)}
      />
      {shared.attachments.length > 0 && (
        <div className="rounded-2xl border border-app-border bg-app-card p-4">
          <p className="flex items-center gap-2 font-semibold">
            <Paperclip size={16} /> Attachments
            <span className="text-[12px] text-app-text-secondary">
              {shared.attachments.length}
            </span>
          </p>
          <div className="mt-2 flex flex-wrap gap-2">
            {shared.attachments.map((a, i) => (
              <button
                key={String(a.id ?? i)}
                type="button"
                title={a.file_name || "Attachment"}
                onClick={() =>
                  void openUrl(a.url).catch((e: unknown) =>
                    console.warn("[shared] could not open an attachment:", e),
                  )
                }
                className="relative flex h-[76px] w-[76px] items-center justify-center overflow-hidden rounded-xl bg-app-bg"
              >
                {a.content_type?.startsWith("image/") ? (
                  <img
                    src={a.url}
                    alt=""
                    className="h-full w-full object-cover"
                  />
                ) : (
                  <Paperclip size={20} />
                )}
                <span className="absolute bottom-1 right-1 rounded bg-black/60 px-1 text-[10px] text-white">
                  {sharedTime(a.timestamp_sec)}
                </span>
              </button>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}
