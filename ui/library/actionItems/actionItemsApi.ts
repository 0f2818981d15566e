import { apiClient } from "../../session/api/apiClient";
import { isRecord } from "../../session/api/apiErrorBody";
import { unwrapEnvelope } from "../../session/api/envelope";
import type { Pagination } from "../../recordings/model/recordingTypes";

export type ActionItemBucket = "pending" | "overdue" | "completed";

/** The tabs, in order. */
export const ACTION_ITEM_BUCKETS: readonly {
  value: ActionItemBucket;
  label: string;
}[] = [
  { value: "pending", label: "Pending" },
  { value: "overdue", label: "Overdue" },
  { value: "completed", label: "Complete" },
];

/** Labels in counts, group lines and empty states. */
export const BUCKET_COUNT_LABELS: Readonly<Record<ActionItemBucket, string>> = {
  pending: "Pending",
  overdue: "Overdue",
  completed: "Completed",
};

export const ACTION_ITEMS_PAGE_SIZE = 50;

export function isActionItemBucket(value: unknown): value is ActionItemBucket {
  return value === "pending" || value === "overdue" || value === "completed";
}

export interface ActionItem {
  id: string | number;
  action_item_text?: string | null;
  due_at?: string | null;
  deadline_specificity?: string | null;
  completed_at?: string | null;
  completed_late?: boolean | null;
  reopened_at?: string | null;
  reopened_by_email?: string | null;
  recording_id?: string | number | null;
  recording_title?: string | null;
  created_at?: string | null;
  [field: string]: unknown;
}

export interface ActionItemsPage {
  items: ActionItem[];
  pagination: Pagination;
  [field: string]: unknown;
}

export interface OrganizationMember {
  id: string | number;
  name?: string | null;
  email?: string | null;
  invitation_id?: string | number | null;
}

export interface OrganizationDirectory {
  members: OrganizationMember[];
  organizationCreatedAt: string | null;
}

export async function fetchActionItems(
  bucket: ActionItemBucket,
  page = 1,
  limit = ACTION_ITEMS_PAGE_SIZE,
  recordingId?: string | number,
  fromDate?: string,
  toDate?: string,
  userIds?: readonly (string | number)[],
): Promise<ActionItemsPage> {
  const params = new URLSearchParams();
  params.set("bucket", bucket);
  params.set("page", String(page));
  params.set("limit", String(limit));
  if (recordingId !== undefined)
    params.set("recording_id", String(recordingId));
  if (fromDate) params.set("from_date", fromDate);
  if (toDate) params.set("to_date", toDate);
  if (userIds && userIds.length > 0) params.set("user_ids", userIds.join(","));
  const response = await apiClient.get(`/action-items?${params.toString()}`);
  const answer: unknown = unwrapEnvelope(response.data);
  const record = isRecord(answer) ? answer : {};
  return {
    ...record,
    items: Array.isArray(record.items) ? (record.items as ActionItem[]) : [],
    pagination: isRecord(record.pagination)
      ? (record.pagination as Pagination)
      : {
          current_page: 1,
          total_pages: 0,
          total_items: 0,
          items_per_page: limit,
          has_next: false,
        },
  };
}

export async function countActionItems(
  bucket: ActionItemBucket,
  userIds?: readonly (string | number)[],
): Promise<number> {
  const page = await fetchActionItems(
    bucket,
    1,
    1,
    undefined,
    undefined,
    undefined,
    userIds,
  );
  return page.pagination.total_items;
}

export async function completeActionItem(
  id: string | number,
  note = "",
): Promise<unknown> {
  const response = await apiClient.post(
    `/action-items/${encodeURIComponent(String(id))}/complete`,
    { completion_note: note },
  );
  return unwrapEnvelope(response.data);
}

export async function reopenActionItem(
  id: string | number,
  reason = "",
): Promise<unknown> {
  const response = await apiClient.post(
    `/action-items/${encodeURIComponent(String(id))}/reopen`,
    { reopen_reason: reason },
  );
  return unwrapEnvelope(response.data);
}

export async function fetchOrganizationDirectory(): Promise<OrganizationDirectory> {
  const response = await apiClient.get("/enterprise/members");
  const answer: unknown = unwrapEnvelope(response.data);
  if (!isRecord(answer) || answer.success === false)
    return { members: [], organizationCreatedAt: null };
  const members = Array.isArray(answer.members) ? answer.members : [];
  const created = answer.organization_created_at;
  return {
    members: members.filter(
      (m): m is OrganizationMember =>
        isRecord(m) &&
        m.id !== undefined &&
        m.id !== null &&
        m.id !== "" &&
        (m.invitation_id === undefined || m.invitation_id === null),
    ),
    organizationCreatedAt:
      typeof created === "string" && created !== "" ? created : null,
  };
}
