import { useCallback, useEffect, useMemo, useState } from "react";
import { useNavigate } from "react-router-dom";
import { Loader2, Mic, Search, X } from "lucide-react";
import { invalidateRecordings } from "../../recordings/api/cache";
import { cancelRefinement } from "../details/refinementRuns";
import { firstPageFailed } from "../../recordings/api/firstPageFailed";
import { deleteRecording } from "../../recordings/api/recordingsApi";
import type { RecordingInfo } from "../../recordings/model/recordingTypes";
import { sourceLabel } from "../../recordings/api/sourcePlatform";
import {
  pendingEntryToRecording,
  discardPendingRecording,
} from "../../recordings/pendingSync/pendingRows";
import { usePendingSyncStore } from "../../recordings/pendingSync/pendingSyncStore";
import { startRecording } from "../../recording/session/recorder";
import { AlertDialog } from "../../common/alerts/AlertDialog";
import { ConfirmDialog } from "../../common/components/ConfirmDialog";
import { PageHeader } from "../../common/components/PageHeader";
import { describeError } from "../../session/api/errorText";
import { useAuthStore } from "../../session/auth/authStore";
import type { RecordingSectionId } from "../widgets/recordingSections";
import { deleteMessage } from "./deleteMessage";
import { composeRows, recordingCountText, searchRows } from "./listRows";
import { RecordingQuickView } from "./RecordingQuickView";
import { ShareDialog } from "../sharing/ShareDialog";
import { RecordingRow } from "./RecordingRow";
import { StorageBar } from "./StorageBar";
import { useLocalAvailability } from "./useLocalAvailability";
import { useNearEnd } from "./useNearEnd";
import { useRecordingPages } from "./useRecordingPages";

function Empty({
  icon,
  title,
  text,
}: {
  icon: React.ReactNode;
  title: string;
  text: string;
}) {
  return (
    <div className="flex flex-col items-center gap-2 py-16 text-center text-[#6B7280]">
      {icon}
      <p className="text-[16px] font-semibold text-[#111827]">{title}</p>
      <p className="text-[14px]">{text}</p>
    </div>
  );
}

/** Every recording of the user, waiting ones first, with search, quick view and deletion. */
export function MyRecordingsScreen() {
  const navigate = useNavigate();
  const pages = useRecordingPages();
  const entries = usePendingSyncStore((s) => s.entries);
  const [search, setSearch] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [toDelete, setToDelete] = useState<RecordingInfo | null>(null);
  const [toShare, setToShare] = useState<RecordingInfo | null>(null);
  const [quick, setQuick] = useState<{
    id: string;
    section: RecordingSectionId;
  } | null>(null);
  const [elsewhere, setElsewhere] = useState<RecordingInfo | null>(null);

  useEffect(() => {
    void useAuthStore.getState().refreshUser();
  }, []);

  const serviceRows = useMemo(
    () => pages.data?.pages.flatMap((page) => page.items ?? []) ?? [],
    [pages.data],
  );
  const availability = useLocalAvailability(serviceRows);
  const pendingRows = useMemo(
    () => entries.map(pendingEntryToRecording),
    [entries],
  );
  const { rows, pendingCount } = useMemo(
    () => composeRows(serviceRows, pendingRows, availability),
    [serviceRows, pendingRows, availability],
  );
  const shown = useMemo(() => searchRows(rows, search), [rows, search]);
  const searching = search.trim() !== "";
  const lastPage = pages.data?.pages[pages.data.pages.length - 1];
  const total =
    typeof lastPage?.pagination?.total_items === "number"
      ? lastPage.pagination.total_items
      : null;

  const loadedPages = pages.data?.pages.length ?? 0;
  const marker = useNearEnd(
    pages.hasNextPage && !searching,
    loadedPages,
    () => {
      if (!pages.isFetchingNextPage) void pages.fetchNextPage();
    },
  );

  const confirmDelete = async (row: RecordingInfo) => {
    try {
      if (row.pending_sync) await discardPendingRecording(String(row.id));
      else {
        await deleteRecording(String(row.id));
        invalidateRecordings();
      }
      cancelRefinement(String(row.id));
    } catch (failure) {
      setError(describeError(failure, "Could not delete the recording."));
    } finally {
      setToDelete(null);
    }
  };

  const open = useCallback(
    (row: RecordingInfo) => {
      if (row.is_on_other_device) setElsewhere(row);
      else navigate(`/recordings/${String(row.id)}`);
    },
    [navigate],
  );
  const openSection = useCallback(
    (row: RecordingInfo, section: RecordingSectionId) => {
      if (row.pending_sync)
        navigate(`/recordings/${String(row.id)}?section=${section}`);
      else setQuick({ id: String(row.id), section });
    },
    [navigate],
  );

  // Only a failed first page stands for the list; a later page or re-read that fails keeps the rows.
  const listFailed = firstPageFailed(pages);
  let body: React.ReactNode;
  if (pages.isPending)
    body = (
      <Loader2
        className="mx-auto my-16 animate-spin text-[#FF6B6B]"
        size={28}
      />
    );
  else if (listFailed && rows.length === 0)
    body = (
      <p className="py-16 text-center text-[#EF4444]">
        Could not load recordings.
      </p>
    );
  else if (shown.length === 0 && searching)
    body = (
      <Empty
        icon={<Search size={32} />}
        title="No results found"
        text="Try adjusting your search"
      />
    );
  else if (shown.length === 0)
    body = (
      <>
        <Empty
          icon={<Mic size={32} />}
          title="No recordings yet"
          text="Start recording your first meeting"
        />
        <button
          type="button"
          className="mx-auto rounded-xl bg-[#FF6B6B] px-5 py-2.5 font-medium text-white"
          onClick={() => void startRecording(navigate)}
        >
          Start Recording
        </button>
      </>
    );
  else
    body = (
      <>
        {listFailed && (
          <p className="mb-2 text-[13px] text-[#B45309]">
            Couldn't reach your account — showing recordings saved on this
            device.
          </p>
        )}
        <ul className="flex flex-col gap-2" data-testid="recordings-list">
          {shown.map((row) => (
            <RecordingRow
              key={`${row.pending_sync ? "p" : "s"}-${String(row.id)}`}
              row={row}
              onOpen={open}
              onSection={openSection}
              onDelete={setToDelete}
              onShare={setToShare}
            />
          ))}
        </ul>
        <div ref={marker} data-testid="list-end" className="h-px" />
        {pages.isFetchingNextPage && (
          <p className="py-3 text-center text-[13px] text-[#6B7280]">
            Loading more…
          </p>
        )}
      </>
    );

  return (
    <div className="flex min-h-full flex-col bg-app-bg">
      <PageHeader
        title="My Recordings"
        size={28}
        onBack={() => navigate("/")}
      />
      <div className="mx-auto flex w-full max-w-[820px] flex-col gap-3 p-5">
        <div className="relative">
          <Search
            size={16}
            className="absolute left-3 top-1/2 -translate-y-1/2 text-[#9CA3AF]"
          />
          <input
            type="search"
            aria-label="Search recordings"
            placeholder="Search recordings or tags"
            className="w-full rounded-xl border border-[#E5E7EB] bg-white py-2.5 pl-9 pr-9 text-[14px]"
            value={search}
            onChange={(event) => setSearch(event.target.value)}
          />
          {search !== "" && (
            <button
              type="button"
              aria-label="Clear search"
              className="absolute right-3 top-1/2 -translate-y-1/2 text-[#9CA3AF]"
              onClick={() => setSearch("")}
            >
              <X size={16} />
            </button>
          )}
        </div>
        <StorageBar />
        {!pages.isPending && (
          <p
            className="text-[13px] text-[#6B7280]"
            data-testid="recording-count"
          >
            {recordingCountText({
              searching,
              shown: shown.length,
              total,
              pendingCount,
            })}
          </p>
        )}
        {error && <p className="text-[13px] text-[#EF4444]">{error}</p>}
        {body}
      </div>
      {toShare && (
        <ShareDialog
          recording={toShare}
          audioDeleted={toShare.is_audio_file_deleted === true}
          onClose={() => setToShare(null)}
        />
      )}
      {toDelete && (
        <ConfirmDialog
          title="Delete Recording"
          message={deleteMessage(toDelete.file_name)}
          confirmLabel="Delete"
          onCancel={() => setToDelete(null)}
          onConfirm={() => void confirmDelete(toDelete)}
        />
      )}
      {quick && (
        <RecordingQuickView
          recordingId={quick.id}
          initialSection={quick.section}
          onClose={() => setQuick(null)}
          onOpenFull={() => navigate(`/recordings/${quick.id}`)}
        />
      )}
      {elsewhere && (
        <AlertDialog
          type="info"
          title="Saved on another device"
          message={`"${elsewhere.file_name}" was saved locally on another device (${sourceLabel(elsewhere.source, elsewhere.source_platform)}). Open it on that device to play it or read its transcript.`}
          buttons={[
            {
              label: "OK",
              style: "primary",
              onClick: () => setElsewhere(null),
            },
          ]}
          onClose={() => setElsewhere(null)}
        />
      )}
    </div>
  );
}
