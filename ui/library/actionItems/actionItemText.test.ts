import { describe, expect, it } from "vitest";
import type { ActionItem } from "./actionItemsApi";
import {
  EMPTY_FILTER,
  clampFilter,
  dayText,
  dueLine,
  dueRangeBounds,
  filterQueryDates,
  filterRangeLabel,
  groupActionItemsByRecording,
  memberDisplayName,
  sortMembers,
  stateLine,
  threeMonthsAhead,
} from "./actionItemText";

const day = (y: number, m: number, d: number) => new Date(y, m - 1, d);

describe("threeMonthsAhead", () => {
  it.each([
    [day(2025, 1, 15), "2025-04-15"],
    [day(2025, 11, 30), "2026-02-28"],
    [day(2023, 11, 30), "2024-02-29"],
    [day(2025, 3, 31), "2025-06-30"],
    [day(2025, 10, 31), "2026-01-31"],
  ])("%s → %s", (from, expected) => {
    expect(dayText(threeMonthsAhead(from))).toBe(expected);
  });
});

describe("dueRangeBounds", () => {
  const now = new Date(2025, 10, 30, 15, 7); // 30 Nov 2025, 15:07 local
  it.each([
    ["pending", null, "2025-11-30", "2026-02-28"],
    ["overdue", "2025-06-01T10:00:00", "2025-06-01", "2025-11-30"],
    ["overdue", null, null, "2025-11-30"],
    ["completed", "2025-06-01T10:00:00", "2025-06-01", "2026-02-28"],
  ] as const)("%s created %s → %s … %s", (bucket, created, min, max) => {
    const { minDate, maxDate } = dueRangeBounds(bucket, created, now);
    expect(minDate ? dayText(minDate) : null).toBe(min);
    expect(maxDate ? dayText(maxDate) : null).toBe(max);
  });
});

describe("clampFilter", () => {
  const bounds = { minDate: day(2025, 3, 10), maxDate: day(2025, 6, 10) };
  it("keeps a filter inside the bounds as the same object", () => {
    const filter = {
      quick: "custom" as const,
      startDate: day(2025, 3, 10),
      endDate: day(2025, 6, 10),
    };
    expect(clampFilter(filter, bounds)).toBe(filter);
  });
  it.each([
    [
      {
        quick: "custom" as const,
        startDate: day(2025, 3, 9),
        endDate: day(2025, 4, 1),
      },
      { quick: "custom", startDate: null, endDate: day(2025, 4, 1) },
    ],
    [
      {
        quick: "custom" as const,
        startDate: day(2025, 1, 1),
        endDate: day(2025, 7, 1),
      },
      { quick: null, startDate: null, endDate: null },
    ],
  ])("cuts dates outside the bounds", (filter, expected) => {
    expect(clampFilter(filter, bounds)).toEqual(expected);
  });
});

describe("filter texts and query dates", () => {
  const now = new Date(2025, 2, 5, 9, 0);
  it.each([
    [
      { ...EMPTY_FILTER, quick: "today" as const },
      "Due Today",
      { fromDate: "2025-03-05", toDate: "2025-03-05" },
    ],
    [
      {
        quick: "custom" as const,
        startDate: day(2025, 3, 1),
        endDate: day(2025, 3, 9),
      },
      "1 Mar 2025 – 9 Mar 2025",
      { fromDate: "2025-03-01", toDate: "2025-03-09" },
    ],
    [
      { quick: "custom" as const, startDate: day(2025, 3, 1), endDate: null },
      "From 1 Mar 2025",
      { fromDate: "2025-03-01" },
    ],
    [
      { quick: null, startDate: null, endDate: day(2025, 3, 9) },
      "Until 9 Mar 2025",
      { toDate: "2025-03-09" },
    ],
    [EMPTY_FILTER, null, {}],
  ])("%j", (filter, label, dates) => {
    expect(filterRangeLabel(filter)).toBe(label);
    expect(filterQueryDates(filter, now)).toEqual(dates);
  });
});

describe("item lines", () => {
  const due = new Date(2025, 2, 1, 15, 7).toISOString();
  it.each([
    [
      { id: 1, due_at: due, deadline_specificity: "date_only" },
      "Due 1 Mar 2025",
    ],
    [
      { id: 1, due_at: due, deadline_specificity: "exact" },
      "Due 1 Mar 2025, 03:07 PM",
    ],
    [
      { id: 1, due_at: new Date(2025, 2, 1, 0, 5).toISOString() },
      "Due 1 Mar 2025, 12:05 AM",
    ],
    [{ id: 1, due_at: "soon" }, "No specific deadline"],
    [{ id: 1, due_at: null }, "No specific deadline"],
  ])("due line of %j", (item, expected) => {
    expect(dueLine(item as ActionItem)).toBe(expected);
  });
  it.each([
    [
      {
        id: 1,
        completed_at: new Date(2025, 2, 1, 12, 0).toISOString(),
        completed_late: true,
      },
      "Completed 1 Mar 2025, 12:00 PM · late",
    ],
    [
      {
        id: 1,
        reopened_at: new Date(2025, 2, 1, 9, 30).toISOString(),
        reopened_by_email: "a@x.io",
      },
      "Reopened 1 Mar 2025, 09:30 AM by a@x.io",
    ],
    [{ id: 1, completed_at: "garbage" }, "Completed —"],
    [{ id: 1 }, null],
  ])("state line of %j", (item, expected) => {
    expect(stateLine(item as ActionItem)).toBe(expected);
  });
});

describe("members", () => {
  it("names and sorts members without regard to case or accents", () => {
    const members = [
      { id: 1, name: "  zoë ", email: "z@x.io" },
      { id: 2, name: "", email: " Émile@x.io" },
      { id: 3, name: null, email: null },
      { id: 4, name: "adam" },
    ];
    expect(members.map(memberDisplayName)).toEqual([
      "zoë",
      "Émile",
      "Unnamed user",
      "adam",
    ]);
    expect(sortMembers(members).map((m) => m.id)).toEqual([4, 2, 3, 1]);
  });
});

describe("groupActionItemsByRecording", () => {
  it("groups in first-seen order, keeps the earliest date and sorts by due date with undated last", () => {
    const items: ActionItem[] = [
      {
        id: "a",
        recording_id: 7,
        recording_title: " Standup ",
        created_at: "2025-03-02",
        due_at: null,
      },
      {
        id: "b",
        recording_id: null,
        recording_title: "",
        created_at: "2025-03-05",
        due_at: "2025-03-04",
      },
      {
        id: "c",
        recording_id: 7,
        recording_title: "ignored",
        created_at: "2025-03-01",
        due_at: "2025-03-09",
      },
      {
        id: "d",
        recording_id: 7,
        created_at: "2025-03-03",
        due_at: "not a date",
      },
      {
        id: "e",
        recording_id: 7,
        created_at: "2025-03-04",
        due_at: "2025-03-08",
      },
    ];
    const groups = groupActionItemsByRecording(items);
    expect(groups.map((g) => [g.key, g.title, g.createdAt])).toEqual([
      ["7", "Standup", "2025-03-01"],
      ["unknown-b", "Untitled recording", "2025-03-05"],
    ]);
    expect(groups[0]!.items.map((i) => i.id)).toEqual(["e", "c", "a", "d"]);
  });
});
