import { requireAccount } from "../auth/session";
import { HttpError, badRequest, ok, type JsonObject } from "../core/http";
import type { Router } from "../core/router";
import { objectBody } from "../core/validate";
import type { ServiceDeps } from "../deps";
import type { UserAccount } from "../state/model";

type Bucket = "pending" | "overdue" | "completed";

export interface StoredActionItem {
  id: number;
  ownerId: number;
  text: string;
  dueAt: string | null;
  deadlineSpecificity: "date_only" | "exact";
  recordingId: string | null;
  recordingTitle: string | null;
  createdAt: string;
  completedAt: string | null;
  completedLate: boolean;
  reopenedAt: string | null;
  reopenedByEmail: string | null;
}

interface Book {
  generation: number;
  items: StoredActionItem[];
  nextId: number;
  organisationCreatedAt: Map<string, string>;
}

const books = new WeakMap<object, Book>();

/** The action items of the service's state, emptied by every reset. */
function bookOf(deps: ServiceDeps): Book {
  let book = books.get(deps.state);
  if (!book || book.generation !== deps.state.generation) {
    book = {
      generation: deps.state.generation,
      items: [],
      nextId: 1,
      organisationCreatedAt: new Map(),
    };
    books.set(deps.state, book);
  }
  return book;
}

function bucketOf(item: StoredActionItem, now: number): Bucket {
  if (item.completedAt) return "completed";
  if (item.dueAt && Date.parse(item.dueAt) < now) return "overdue";
  return "pending";
}

/** The local day text of a due date, for the from/to filter. */
function dueDay(item: StoredActionItem): string | null {
  return item.dueAt ? item.dueAt.slice(0, 10) : null;
}

function record(item: StoredActionItem): JsonObject {
  return {
    id: item.id,
    action_item_text: item.text,
    due_at: item.dueAt,
    deadline_specificity: item.deadlineSpecificity,
    completed_at: item.completedAt,
    completed_late: item.completedLate,
    reopened_at: item.reopenedAt,
    reopened_by_email: item.reopenedByEmail,
    recording_id: item.recordingId,
    recording_title: item.recordingTitle,
    created_at: item.createdAt,
  };
}

const DAY = /^\d{4}-\d{2}-\d{2}$/;

export function registerActionItemRoutes(
  api: Router,
  control: Router,
  deps: ServiceDeps,
): void {
  /** Whose items a request may see: its own, or (administrators) members of its organisation. */
  function owners(user: UserAccount, userIds: string | null): number[] {
    if (!userIds) return [user.id];
    const ids = userIds.split(",").map((s) => Number(s.trim()));
    if (ids.some((id) => !Number.isInteger(id)))
      throw badRequest("INVALID_REQUEST", "user_ids must be numbers");
    for (const id of ids) {
      if (id === user.id) continue;
      const other = deps.state.users.get(id);
      const allowed =
        user.isOrgAdmin &&
        user.organisationId !== null &&
        other?.organisationId === user.organisationId;
      if (!allowed)
        throw new HttpError({
          status: 403,
          errorCode: "FORBIDDEN",
          message: "You cannot see this user's action items",
        });
    }
    return ids;
  }

  api.get("/action-items", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const bucket = ctx.query.get("bucket");
    if (bucket !== "pending" && bucket !== "overdue" && bucket !== "completed")
      throw badRequest(
        "INVALID_REQUEST",
        "bucket must be pending, overdue or completed",
      );
    const page = Number(ctx.query.get("page") ?? "1");
    const limit = Number(ctx.query.get("limit") ?? "50");
    if (
      !Number.isInteger(page) ||
      page < 1 ||
      !Number.isInteger(limit) ||
      limit < 1 ||
      limit > 200
    )
      throw badRequest(
        "INVALID_REQUEST",
        "page and limit must be positive whole numbers",
      );
    const from = ctx.query.get("from_date");
    const to = ctx.query.get("to_date");
    for (const d of [from, to])
      if (d !== null && !DAY.test(d))
        throw badRequest("INVALID_REQUEST", "dates are YYYY-MM-DD");
    const recordingId = ctx.query.get("recording_id");
    const allowed = new Set(owners(user, ctx.query.get("user_ids")));
    const now = deps.state.now();
    const matching = bookOf(deps).items.filter((item) => {
      if (!allowed.has(item.ownerId)) return false;
      if (bucketOf(item, now) !== bucket) return false;
      if (recordingId !== null && item.recordingId !== recordingId)
        return false;
      const day = dueDay(item);
      if ((from || to) && !day) return false;
      if (from && day! < from) return false;
      if (to && day! > to) return false;
      return true;
    });
    const start = (page - 1) * limit;
    const totalPages = Math.ceil(matching.length / limit);
    return ok({
      items: matching.slice(start, start + limit).map(record),
      pagination: {
        current_page: page,
        total_pages: totalPages,
        total_items: matching.length,
        items_per_page: limit,
        has_next: page < totalPages,
      },
    });
  });

  function ownedItem(user: UserAccount, id: string): StoredActionItem {
    const item = bookOf(deps).items.find((i) => String(i.id) === id);
    if (!item || !owners(user, String(item.ownerId)).includes(item.ownerId))
      throw new HttpError({
        status: 404,
        errorCode: "NOT_FOUND",
        message: "No such action item",
      });
    return item;
  }

  api.post("/action-items/:id/complete", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const item = ownedItem(user, ctx.params.id!);
    objectBody(await ctx.body());
    const now = deps.state.now();
    item.completedAt = new Date(now).toISOString();
    item.completedLate = item.dueAt !== null && Date.parse(item.dueAt) < now;
    return ok(record(item));
  });

  api.post("/action-items/:id/reopen", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const item = ownedItem(user, ctx.params.id!);
    objectBody(await ctx.body());
    item.completedAt = null;
    item.completedLate = false;
    item.reopenedAt = new Date(deps.state.now()).toISOString();
    item.reopenedByEmail = user.email;
    return ok(record(item));
  });

  api.get("/enterprise/members", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    if (!user.isOrgAdmin || user.organisationId === null)
      return ok({ success: false, members: [] });
    const members = [...deps.state.users.values()]
      .filter((u) => u.organisationId === user.organisationId)
      .map((u) => ({ id: u.id, name: u.name, email: u.email }));
    const book = bookOf(deps);
    return ok({
      success: true,
      members,
      organization_created_at:
        book.organisationCreatedAt.get(user.organisationId) ??
        "2025-01-06T09:00:00.000Z",
    });
  });

  // Test control: seed items for a user (by e-mail).
  control.post("/action-items", async (ctx) => {
    const body = objectBody(await ctx.body());
    const email = body.email;
    const user =
      typeof email === "string" ? deps.state.findByEmail(email) : undefined;
    if (!user)
      throw badRequest("INVALID_REQUEST", "email must name an account");
    const list = Array.isArray(body.items) ? body.items : [];
    const book = bookOf(deps);
    const created: JsonObject[] = [];
    for (const raw of list) {
      const entry = (
        raw && typeof raw === "object" && !Array.isArray(raw) ? raw : {}
      ) as JsonObject;
      const item: StoredActionItem = {
        id: book.nextId++,
        ownerId: user.id,
        text: typeof entry.text === "string" ? entry.text : "Follow up",
        dueAt: typeof entry.due_at === "string" ? entry.due_at : null,
        deadlineSpecificity:
          entry.deadline_specificity === "date_only" ? "date_only" : "exact",
        recordingId:
          typeof entry.recording_id === "string" ? entry.recording_id : null,
        recordingTitle:
          typeof entry.recording_title === "string"
            ? entry.recording_title
            : null,
        createdAt:
          typeof entry.created_at === "string"
            ? entry.created_at
            : new Date(deps.state.now()).toISOString(),
        completedAt:
          typeof entry.completed_at === "string" ? entry.completed_at : null,
        completedLate: entry.completed_late === true,
        reopenedAt: null,
        reopenedByEmail: null,
      };
      book.items.push(item);
      created.push(record(item));
    }
    return ok({ items: created });
  });
}
