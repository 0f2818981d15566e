import { Link } from "react-router-dom";
import { ChevronDown, ChevronUp } from "lucide-react";
import { PlainMarkdownText } from "../widgets/PlainMarkdownText";
import { BUCKET_COUNT_LABELS, type ActionItemBucket } from "./actionItemsApi";
import {
  dateTimeOr,
  dueLine,
  stateLine,
  type ActionItemGroup,
} from "./actionItemText";

function bulkVerb(bucket: ActionItemBucket): string {
  return bucket === "completed" ? "reopen" : "mark as complete";
}

export function RecordingActionItemsGroup({
  bucket,
  group,
  expanded,
  selected,
  busy,
  onToggle,
  onSelect,
  onSelectAll,
  onBulk,
}: {
  bucket: ActionItemBucket;
  group: ActionItemGroup;
  expanded: boolean;
  selected: ReadonlySet<string>;
  busy: boolean;
  onToggle: () => void;
  onSelect: (id: string, on: boolean) => void;
  onSelectAll: (on: boolean) => void;
  onBulk: () => void;
}) {
  const label = BUCKET_COUNT_LABELS[bucket];
  const n = group.items.length;
  const selectedHere = group.items.filter((i) =>
    selected.has(String(i.id)),
  ).length;
  const allSelected = selectedHere === n && n > 0;
  const verb = bulkVerb(bucket);
  const bulkLabel =
    bucket === "completed"
      ? busy
        ? "Reopening…"
        : "Reopen"
      : busy
        ? "Marking complete…"
        : "Mark as Complete";
  return (
    <div
      data-testid={`action-group-${group.key}`}
      className="rounded-2xl border border-app-border bg-app-card p-4"
    >
      <div
        role="button"
        tabIndex={0}
        aria-expanded={expanded}
        aria-label={`${group.title}, ${n} ${label.toLowerCase()} action items`}
        onClick={onToggle}
        onKeyDown={(e) => {
          if (e.key === "Enter" || e.key === " ") {
            e.preventDefault();
            onToggle();
          }
        }}
        className="flex cursor-pointer items-start gap-3"
      >
        <div className="min-w-0 flex-1">
          <Link
            to={`/recordings/${encodeURIComponent(group.key)}`}
            onClick={(e) => e.stopPropagation()}
            className="block truncate text-[15px] font-semibold text-app-text underline-offset-2 hover:underline"
          >
            {group.title}
          </Link>
          <p className="text-[12px] text-app-text-secondary">
            {dateTimeOr(group.createdAt, "Date unavailable")}
          </p>
          {!expanded && (
            <p className="text-[12px] text-app-text-secondary">
              {n} {label}
            </p>
          )}
        </div>
        {expanded ? <ChevronUp size={18} /> : <ChevronDown size={18} />}
      </div>
      {expanded && (
        <div className="mt-3 flex flex-col gap-2">
          {n > 1 && (
            <button
              type="button"
              disabled={busy}
              aria-label={
                allSelected
                  ? `Clear all ${n} selected action items`
                  : `Select all ${n} action items`
              }
              onClick={() => onSelectAll(!allSelected)}
              className="self-start rounded-full bg-app-bg px-3 py-1 text-[12px] font-semibold"
            >
              {allSelected ? "Clear All" : "Select All"}
            </button>
          )}
          {group.items.map((item) => {
            const id = String(item.id);
            const text = item.action_item_text ?? "";
            const state = stateLine(item);
            return (
              <label
                key={id}
                className="flex items-start gap-3 rounded-xl p-2 hover:bg-app-hover"
              >
                <input
                  type="checkbox"
                  aria-label={text}
                  checked={selected.has(id)}
                  disabled={busy}
                  onChange={(e) => onSelect(id, e.target.checked)}
                  className="mt-1"
                />
                <span className="min-w-0 flex-1">
                  <PlainMarkdownText text={text} className="text-[14px]" />
                  <span
                    className={`block text-[12px] ${
                      bucket === "overdue"
                        ? "font-bold text-app-primary"
                        : "text-app-text-secondary"
                    }`}
                  >
                    {dueLine(item)}
                  </span>
                  {state && (
                    <span className="block text-[12px] text-app-text-secondary">
                      {state}
                    </span>
                  )}
                </span>
              </label>
            );
          })}
          <button
            type="button"
            disabled={selectedHere === 0 || busy}
            aria-label={
              selectedHere === 0
                ? `Select action items to ${verb}`
                : `${verb} ${selectedHere} action item${selectedHere === 1 ? "" : "s"}`
            }
            onClick={onBulk}
            className="mt-1 rounded-2xl bg-app-primary py-2.5 font-semibold text-white disabled:opacity-50"
          >
            {bulkLabel}
            {selectedHere > 0 ? ` (${selectedHere})` : ""}
          </button>
        </div>
      )}
    </div>
  );
}
