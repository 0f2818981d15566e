import { useEffect, useMemo, useRef, useState } from "react";
import { useSearchParams } from "react-router-dom";
import {
  useInfiniteQuery,
  useQueries,
  useQuery,
  useQueryClient,
} from "@tanstack/react-query";
import { AlertCircle, Filter, X } from "lucide-react";
import { describeError } from "../../session/api/errorText";
import { queryKeys } from "../../session/api/queryClient";
import { useAuthStore } from "../../session/auth/authStore";
import { Spinner } from "../../common/components/Spinner";
import { PageHeader } from "../../common/components/PageHeader";
import {
  ACTION_ITEM_BUCKETS,
  ACTION_ITEMS_PAGE_SIZE,
  BUCKET_COUNT_LABELS,
  completeActionItem,
  fetchActionItems,
  fetchOrganizationDirectory,
  isActionItemBucket,
  reopenActionItem,
  type ActionItemBucket,
} from "./actionItemsApi";
import {
  EMPTY_FILTER,
  clampFilter,
  dueRangeBounds,
  filterQueryDates,
  filterRangeLabel,
  groupActionItemsByRecording,
  isFilterActive,
  sortMembers,
  type DueDateFilter,
} from "./actionItemText";
import { DueDateFilterSheet } from "./DueDateFilterSheet";
import { MemberPicker } from "./MemberPicker";
import { RecordingActionItemsGroup } from "./RecordingActionItemsGroup";
import { firstPageFailed } from "../../recordings/api/firstPageFailed";

type Filters = Record<ActionItemBucket, DueDateFilter>;
const EMPTY_FILTERS: Filters = {
  pending: EMPTY_FILTER,
  overdue: EMPTY_FILTER,
  completed: EMPTY_FILTER,
};

export function ActionItemsScreen() {
  const [params] = useSearchParams();
  const queryBucket = params.get("bucket");
  const [bucket, setBucket] = useState<ActionItemBucket>(
    isActionItemBucket(queryBucket) ? queryBucket : "pending",
  );
  useEffect(() => {
    if (isActionItemBucket(queryBucket)) setBucket(queryBucket);
  }, [queryBucket]);

  const queryClient = useQueryClient();
  const admin = useAuthStore((s) => s.user?.is_enterprise_admin === true);
  const [filters, setFilters] = useState<Filters>(EMPTY_FILTERS);
  const [sheetOpen, setSheetOpen] = useState(false);
  const [memberId, setMemberId] = useState<string | null>(null);
  const [selections, setSelections] = useState<Record<string, Set<string>>>({});
  const [expanded, setExpanded] = useState<Set<string>>(new Set());
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const directory = useQuery({
    queryKey: [queryKeys.organizationDirectory],
    queryFn: fetchOrganizationDirectory,
    enabled: admin,
  });
  const members = useMemo(
    () => sortMembers(directory.data?.members ?? []),
    [directory.data],
  );
  const createdAt = directory.data?.organizationCreatedAt ?? null;
  useEffect(() => {
    if (members.length > 0 && memberId === null)
      setMemberId(String(members[0]!.id));
  }, [members, memberId]);
  useEffect(() => {
    setFilters((current) => {
      let changed = false;
      const next = { ...current };
      for (const { value } of ACTION_ITEM_BUCKETS) {
        const clamped = clampFilter(
          current[value],
          dueRangeBounds(value, createdAt),
        );
        if (clamped !== current[value]) {
          next[value] = clamped;
          changed = true;
        }
      }
      return changed ? next : current;
    });
  }, [createdAt]);

  const userIds = admin && memberId !== null ? [memberId] : undefined;
  const datesOf = (b: ActionItemBucket) => filterQueryDates(filters[b]);

  const counts = useQueries({
    queries: ACTION_ITEM_BUCKETS.map(({ value }) => {
      const { fromDate, toDate } = datesOf(value);
      return {
        queryKey: [
          queryKeys.actionItemCount,
          value,
          memberId,
          fromDate ?? null,
          toDate ?? null,
        ],
        queryFn: async () =>
          (
            await fetchActionItems(
              value,
              1,
              1,
              undefined,
              fromDate,
              toDate,
              userIds,
            )
          ).pagination.total_items,
      };
    }),
  });

  const { fromDate, toDate } = datesOf(bucket);
  const list = useInfiniteQuery({
    queryKey: [
      queryKeys.actionItemsList,
      bucket,
      fromDate ?? null,
      toDate ?? null,
      memberId,
    ],
    queryFn: ({ pageParam }) =>
      fetchActionItems(
        bucket,
        pageParam,
        ACTION_ITEMS_PAGE_SIZE,
        undefined,
        fromDate,
        toDate,
        userIds,
      ),
    initialPageParam: 1,
    getNextPageParam: (last) =>
      last.pagination.has_next ? last.pagination.current_page + 1 : undefined,
  });
  const groups = useMemo(
    () =>
      groupActionItemsByRecording(
        list.data?.pages.flatMap((p) => p.items) ?? [],
      ),
    [list.data],
  );

  const viewKey = `${bucket}|${fromDate ?? ""}|${toDate ?? ""}|${memberId ?? ""}`;
  useEffect(() => {
    setSelections({});
    setExpanded(new Set());
  }, [viewKey]);

  const marker = useRef<HTMLDivElement>(null);
  const { hasNextPage, isFetchingNextPage, fetchNextPage } = list;
  useEffect(() => {
    const node = marker.current;
    if (!node || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (
          entries.some((e) => e.isIntersecting) &&
          hasNextPage &&
          !isFetchingNextPage
        )
          void fetchNextPage();
      },
      { rootMargin: "200px" },
    );
    observer.observe(node);
    return () => observer.disconnect();
  }, [hasNextPage, isFetchingNextPage, fetchNextPage, groups.length]);

  const runBulk = async (groupKey: string) => {
    const group = groups.find((g) => g.key === groupKey);
    const chosen = selections[groupKey] ?? new Set<string>();
    const ids = group
      ? group.items.map((i) => String(i.id)).filter((id) => chosen.has(id))
      : [];
    if (ids.length === 0 || busy) return;
    setBusy(true);
    setError(null);
    const action =
      bucket === "completed" ? reopenActionItem : completeActionItem;
    const results = await Promise.allSettled(ids.map((id) => action(id, "")));
    setBusy(false);
    const failures = results.filter(
      (r): r is PromiseRejectedResult => r.status === "rejected",
    );
    if (failures.length > 0)
      setError(
        describeError(
          failures[0]!.reason,
          `${failures.length} item(s) could not be updated.`,
        ),
      );
    setSelections((s) => ({ ...s, [groupKey]: new Set() }));
    void queryClient.invalidateQueries({
      queryKey: [queryKeys.actionItemsList],
    });
    void queryClient.invalidateQueries({
      queryKey: [queryKeys.actionItemCount],
    });
  };

  const bucketLabel = ACTION_ITEM_BUCKETS.find(
    (b) => b.value === bucket,
  )!.label;
  const filter = filters[bucket];
  const active = isFilterActive(filter);
  const rangeLabel = filterRangeLabel(filter);
  const countLabel = BUCKET_COUNT_LABELS[bucket];

  return (
    <div className="flex flex-col">
      <PageHeader title="Action Items" />
      <div className="mx-auto flex w-full max-w-3xl flex-col gap-4 py-4">
        {admin && members.length > 0 && (
          <MemberPicker
            members={members}
            selectedId={memberId}
            onSelect={(id) => {
              setSelections({});
              setMemberId(id);
            }}
          />
        )}
        <div className="flex items-center gap-2">
          <div
            role="tablist"
            className="flex flex-1 gap-1 rounded-full bg-app-bg p-1"
          >
            {ACTION_ITEM_BUCKETS.map(({ value, label }, index) => {
              const count = counts[index]?.data;
              const shown = typeof count === "number";
              return (
                <button
                  key={value}
                  type="button"
                  role="tab"
                  aria-selected={bucket === value}
                  aria-label={
                    shown
                      ? `${label} action items, ${count}`
                      : `${label} action items`
                  }
                  onClick={() => setBucket(value)}
                  className={`flex flex-1 items-center justify-center gap-1.5 rounded-full px-3 py-1.5 text-[14px] font-semibold ${
                    bucket === value
                      ? "bg-app-primary text-white"
                      : "text-app-text"
                  }`}
                >
                  {label}
                  {shown && (
                    <span className="rounded-full bg-white/70 px-1.5 text-[11px] text-app-text">
                      {count}
                    </span>
                  )}
                </button>
              );
            })}
          </div>
          <button
            type="button"
            aria-label={`Filter ${bucketLabel} action items by due date`}
            onClick={() => setSheetOpen(true)}
            className="relative flex h-10 w-10 items-center justify-center rounded-full"
            style={{ background: active ? "#FFEEEE" : "transparent" }}
          >
            <Filter size={18} color={active ? "#FF6B6B" : "#3F4247"} />
            {active && (
              <span className="absolute right-1.5 top-1.5 h-2 w-2 rounded-full bg-app-primary" />
            )}
          </button>
        </div>
        {active && rangeLabel && (
          <button
            type="button"
            aria-label={`Clear filter ${rangeLabel}`}
            onClick={() =>
              setFilters((f) => ({ ...f, [bucket]: EMPTY_FILTER }))
            }
            className="flex items-center gap-1 self-start rounded-full bg-[#FFEEEE] px-3 py-1 text-[13px] text-app-text"
          >
            {rangeLabel}
            <X size={14} />
          </button>
        )}
        {error && (
          <p role="alert" className="text-[13px] text-app-primary-dark">
            {error}
          </p>
        )}
        {list.isPending ? (
          [0, 1, 2].map((i) => (
            <div
              key={i}
              data-testid="action-placeholder"
              className="h-20 animate-pulse rounded-2xl bg-[#ECE7DF]"
            />
          ))
        ) : firstPageFailed(list) ? (
          <div className="flex flex-col items-center gap-2 py-10 text-center">
            <AlertCircle size={28} color="#E85D4F" />
            <p className="font-semibold">Couldn't load action items</p>
            <p className="text-[13px] text-app-text-secondary">
              Something went wrong loading your action items.
            </p>
          </div>
        ) : groups.length === 0 ? (
          <div className="flex flex-col items-center gap-1 py-10 text-center">
            <p className="font-semibold">No {countLabel} Action Items found</p>
            {active && (
              <p className="text-[13px] text-app-text-secondary">
                Nothing matches this date range. Try clearing the filter.
              </p>
            )}
          </div>
        ) : (
          groups.map((group) => (
            <RecordingActionItemsGroup
              key={group.key}
              bucket={bucket}
              group={group}
              expanded={expanded.has(group.key)}
              selected={selections[group.key] ?? new Set()}
              busy={busy}
              onToggle={() =>
                setExpanded((e) => {
                  const next = new Set(e);
                  if (next.has(group.key)) next.delete(group.key);
                  else next.add(group.key);
                  return next;
                })
              }
              onSelect={(id, on) =>
                setSelections((s) => {
                  const next = new Set(s[group.key] ?? []);
                  if (on) next.add(id);
                  else next.delete(id);
                  return { ...s, [group.key]: next };
                })
              }
              onSelectAll={(on) =>
                setSelections((s) => ({
                  ...s,
                  [group.key]: on
                    ? new Set(group.items.map((i) => String(i.id)))
                    : new Set(),
                }))
              }
              onBulk={() => void runBulk(group.key)}
            />
          ))
        )}
        <div ref={marker} data-testid="action-items-end" />
        {isFetchingNextPage && (
          <div className="flex justify-center">
            <Spinner />
          </div>
        )}
      </div>
      {sheetOpen && (
        <DueDateFilterSheet
          bucket={bucket}
          bucketLabel={bucketLabel}
          organizationCreatedAt={createdAt}
          filter={filter}
          onApply={(next) => {
            setSheetOpen(false);
            setFilters((f) => ({ ...f, [bucket]: next }));
          }}
          onClose={() => setSheetOpen(false)}
        />
      )}
    </div>
  );
}
