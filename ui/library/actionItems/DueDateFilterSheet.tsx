import { useEffect, useState } from "react";
import { X } from "lucide-react";
import type { ActionItemBucket } from "./actionItemsApi";
import {
  EMPTY_FILTER,
  dayText,
  dueRangeBounds,
  isFilterActive,
  parseDayText,
  type DueDateFilter,
} from "./actionItemText";

export function DueDateFilterSheet({
  bucket,
  bucketLabel,
  organizationCreatedAt,
  filter,
  onApply,
  onClose,
}: {
  bucket: ActionItemBucket;
  bucketLabel: string;
  organizationCreatedAt: string | null;
  filter: DueDateFilter;
  onApply: (filter: DueDateFilter) => void;
  onClose: () => void;
}) {
  const [draft, setDraft] = useState<DueDateFilter>(filter);
  useEffect(() => setDraft(filter), [filter]);
  const { minDate, maxDate } = dueRangeBounds(bucket, organizationCreatedAt);

  const choose = (quick: "today" | "custom") => {
    if (draft.quick === quick) setDraft(EMPTY_FILTER);
    else if (quick === "custom") setDraft({ ...draft, quick: "custom" });
    else setDraft({ quick: "today", startDate: null, endDate: null });
  };
  const setStart = (text: string) => {
    const startDate = parseDayText(text);
    setDraft((d) => ({
      ...d,
      startDate,
      endDate:
        startDate && d.endDate && startDate > d.endDate ? null : d.endDate,
    }));
  };
  const setEnd = (text: string) =>
    setDraft((d) => ({ ...d, endDate: parseDayText(text) }));
  const text = (d: Date | null) => (d ? dayText(d) : "");

  return (
    <div
      data-testid="filter-backdrop"
      className="fixed inset-0 z-40 flex items-end justify-center bg-black/40"
      onClick={onClose}
    >
      <div
        role="dialog"
        aria-label={`Filter · ${bucketLabel}`}
        className="w-full max-w-lg rounded-t-3xl bg-white p-6"
        onClick={(e) => e.stopPropagation()}
      >
        <div className="flex items-center justify-between">
          <h2 className="text-[18px] font-bold">Filter · {bucketLabel}</h2>
          <button type="button" aria-label="Close filter" onClick={onClose}>
            <X size={20} />
          </button>
        </div>
        <h3 className="mt-4 text-[15px] font-semibold">Due Date Range</h3>
        <p className="text-[12px] text-app-text-secondary">
          Select the date range within which the due date of the action item
          lies.
        </p>
        <div className="mt-3 flex gap-2">
          {(["today", "custom"] as const).map((quick) => (
            <button
              key={quick}
              type="button"
              aria-pressed={draft.quick === quick}
              onClick={() => choose(quick)}
              className={`rounded-full px-4 py-1.5 text-[14px] ${
                draft.quick === quick
                  ? "bg-app-primary text-white"
                  : "bg-app-bg text-app-text"
              }`}
            >
              {quick === "today" ? "Due Today" : "Custom"}
            </button>
          ))}
        </div>
        {draft.quick === "custom" && (
          <div className="mt-4 flex gap-3">
            <label className="flex flex-1 flex-col text-[13px]">
              Start Date
              <input
                type="date"
                aria-label="Start Date"
                value={text(draft.startDate)}
                min={text(minDate) || undefined}
                max={text(draft.endDate ?? maxDate) || undefined}
                onChange={(e) => setStart(e.target.value)}
                className="rounded-lg border border-app-border px-2 py-1.5"
              />
            </label>
            <label className="flex flex-1 flex-col text-[13px]">
              End Date
              <input
                type="date"
                aria-label="End Date"
                value={text(draft.endDate)}
                min={text(draft.startDate ?? minDate) || undefined}
                max={text(maxDate) || undefined}
                onChange={(e) => setEnd(e.target.value)}
                className="rounded-lg border border-app-border px-2 py-1.5"
              />
            </label>
          </div>
        )}
        <div className="mt-6 flex gap-3">
          <button
            type="button"
            disabled={!isFilterActive(draft) && draft.quick === null}
            onClick={() => {
              setDraft(EMPTY_FILTER);
              onApply(EMPTY_FILTER);
            }}
            className="flex-1 rounded-2xl border border-app-border py-3 font-semibold disabled:opacity-50"
          >
            Clear
          </button>
          <button
            type="button"
            onClick={() => onApply(draft)}
            className="flex-1 rounded-2xl bg-app-primary py-3 font-semibold text-white"
          >
            Apply Filter
          </button>
        </div>
      </div>
    </div>
  );
}
