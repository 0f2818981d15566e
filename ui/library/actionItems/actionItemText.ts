import type {
  ActionItem,
  ActionItemBucket,
  OrganizationMember,
} from "./actionItemsApi";

/** A due-date filter; days are local calendar days at midnight. */
export interface DueDateFilter {
  quick: null | "today" | "custom";
  startDate: Date | null;
  endDate: Date | null;
}

export const EMPTY_FILTER: DueDateFilter = {
  quick: null,
  startDate: null,
  endDate: null,
};

export function isFilterActive(filter: DueDateFilter): boolean {
  return (
    filter.quick === "today" ||
    filter.startDate !== null ||
    filter.endDate !== null
  );
}

function readDate(text: string | null | undefined): Date | null {
  if (!text) return null;
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? null : date;
}

/** "5 Mar 2025" */
export function formatDay(date: Date): string {
  return date.toLocaleDateString("en-GB", {
    day: "numeric",
    month: "short",
    year: "numeric",
  });
}

/** "5 Mar 2025, 03:07 PM" */
export function formatDateTime(date: Date): string {
  const hours = date.getHours();
  const hour12 = hours % 12 === 0 ? 12 : hours % 12;
  const minutes = String(date.getMinutes()).padStart(2, "0");
  return `${formatDay(date)}, ${String(hour12).padStart(2, "0")}:${minutes} ${hours < 12 ? "AM" : "PM"}`;
}

export function dateTimeOr(
  text: string | null | undefined,
  missing: string,
): string {
  const date = readDate(text);
  return date ? formatDateTime(date) : missing;
}

export function dueLine(item: ActionItem): string {
  const due = readDate(item.due_at);
  if (!due) return "No specific deadline";
  return item.deadline_specificity === "date_only"
    ? `Due ${formatDay(due)}`
    : `Due ${formatDateTime(due)}`;
}

/** The completed or reopened line of an item, or null. */
export function stateLine(item: ActionItem): string | null {
  if (item.completed_at)
    return `Completed ${dateTimeOr(item.completed_at, "—")}${item.completed_late ? " · late" : ""}`;
  if (item.reopened_at)
    return `Reopened ${dateTimeOr(item.reopened_at, "—")}${item.reopened_by_email ? ` by ${item.reopened_by_email}` : ""}`;
  return null;
}

export function memberDisplayName(member: OrganizationMember): string {
  const name = typeof member.name === "string" ? member.name.trim() : "";
  if (name) return name;
  const email = typeof member.email === "string" ? member.email.trim() : "";
  const local = email.split("@")[0] ?? "";
  return local || "Unnamed user";
}

export function sortMembers(
  members: readonly OrganizationMember[],
): OrganizationMember[] {
  return [...members].sort((a, b) =>
    memberDisplayName(a).localeCompare(memberDisplayName(b), undefined, {
      sensitivity: "base",
    }),
  );
}

export function filterRangeLabel(filter: DueDateFilter): string | null {
  if (filter.quick === "today") return "Due Today";
  const { startDate, endDate } = filter;
  if (startDate && endDate)
    return `${formatDay(startDate)} – ${formatDay(endDate)}`;
  if (startDate) return `From ${formatDay(startDate)}`;
  if (endDate) return `Until ${formatDay(endDate)}`;
  return null;
}

/** "2025-03-05" in local time. */
export function dayText(date: Date): string {
  return `${String(date.getFullYear()).padStart(4, "0")}-${String(date.getMonth() + 1).padStart(2, "0")}-${String(date.getDate()).padStart(2, "0")}`;
}

/** Reads "2025-03-05" as that local day, or null. */
export function parseDayText(text: string): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return null;
  const date = new Date(
    Number(match[1]),
    Number(match[2]) - 1,
    Number(match[3]),
  );
  return date.getMonth() === Number(match[2]) - 1 ? date : null;
}

export function filterQueryDates(
  filter: DueDateFilter,
  now: Date = new Date(),
): { fromDate?: string; toDate?: string } {
  if (filter.quick === "today") {
    const today = dayText(now);
    return { fromDate: today, toDate: today };
  }
  return {
    ...(filter.startDate ? { fromDate: dayText(filter.startDate) } : {}),
    ...(filter.endDate ? { toDate: dayText(filter.endDate) } : {}),
  };
}

function localDay(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate());
}

/** The same day three months on; a day the target month lacks becomes its last day. */
export function threeMonthsAhead(day: Date): Date {
  const targetMonth = day.getMonth() + 3;
  const lastOfTarget = new Date(
    day.getFullYear(),
    targetMonth + 1,
    0,
  ).getDate();
  return new Date(
    day.getFullYear(),
    targetMonth,
    Math.min(day.getDate(), lastOfTarget),
  );
}

export function dueRangeBounds(
  bucket: ActionItemBucket,
  organizationCreatedAt: string | null,
  now: Date = new Date(),
): { minDate: Date | null; maxDate: Date | null } {
  const today = localDay(now);
  const created = readDate(organizationCreatedAt);
  const createdDay = created ? localDay(created) : null;
  switch (bucket) {
    case "pending":
      return { minDate: today, maxDate: threeMonthsAhead(today) };
    case "overdue":
      return { minDate: createdDay, maxDate: today };
    case "completed":
      return { minDate: createdDay, maxDate: threeMonthsAhead(today) };
  }
}

export function clampFilter(
  filter: DueDateFilter,
  bounds: { minDate: Date | null; maxDate: Date | null },
): DueDateFilter {
  const outside = (d: Date | null) =>
    d !== null &&
    ((bounds.minDate !== null && d < bounds.minDate) ||
      (bounds.maxDate !== null && d > bounds.maxDate));
  const startDate = outside(filter.startDate) ? null : filter.startDate;
  const endDate = outside(filter.endDate) ? null : filter.endDate;
  if (startDate === filter.startDate && endDate === filter.endDate)
    return filter;
  return {
    quick: startDate || endDate ? filter.quick : null,
    startDate,
    endDate,
  };
}

export interface ActionItemGroup {
  key: string;
  title: string;
  createdAt: string | null;
  items: ActionItem[];
}

export function groupActionItemsByRecording(
  items: readonly ActionItem[],
): ActionItemGroup[] {
  const groups = new Map<string, ActionItemGroup>();
  for (const item of items) {
    const key =
      item.recording_id !== undefined && item.recording_id !== null
        ? String(item.recording_id)
        : `unknown-${String(item.id)}`;
    let group = groups.get(key);
    if (!group) {
      const title =
        typeof item.recording_title === "string"
          ? item.recording_title.trim()
          : "";
      group = {
        key,
        title: title || "Untitled recording",
        createdAt: item.created_at ?? null,
        items: [],
      };
      groups.set(key, group);
    } else if (
      typeof item.created_at === "string" &&
      (group.createdAt === null || item.created_at < group.createdAt)
    ) {
      group.createdAt = item.created_at;
    }
    group.items.push(item);
  }
  for (const group of groups.values()) {
    const dueTime = (item: ActionItem) =>
      readDate(item.due_at)?.getTime() ?? null;
    // Array.prototype.sort is stable: undated items keep their order.
    group.items.sort((a, b) => {
      const da = dueTime(a);
      const db = dueTime(b);
      if (da === null && db === null) return 0;
      if (da === null) return 1;
      if (db === null) return -1;
      return da - db;
    });
  }
  return [...groups.values()];
}
