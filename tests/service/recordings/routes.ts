import { randomUUID } from "node:crypto";
import { requireAccount } from "../auth/session";
import {
  HttpError,
  badRequest,
  isJsonObject,
  ok,
  type JsonObject,
  type JsonValue,
  type Reply,
} from "../core/http";
import type { RouteContext, Router } from "../core/router";
import type { ServiceDeps } from "../deps";
import type { UserAccount } from "../state/model";
import type { RecordingBook, StoredRecording } from "./book";
import { fieldText, parseMultipart, type FormPart } from "./multipart";

/** The largest upload the stand-in takes (a 3-hour WAV is about 350 MB). */
export const MAX_UPLOAD_BYTES = 512 * 1024 * 1024;
/** The largest attachment body (the pages limit one attachment to 2 MiB). */
export const MAX_ATTACHMENT_BODY_BYTES = 4 * 1024 * 1024;
export const STORAGE_LIMIT_BYTES = 50 * 1024 ** 3;

type CloudProvider = "s3" | "google" | "onedrive";

const PROVIDER_PLACES: Record<
  CloudProvider,
  { location: string; storageType: string }
> = {
  s3: { location: "s3", storageType: "S3" },
  google: { location: "google_drive", storageType: "GOOGLE_DRIVE" },
  onedrive: { location: "onedrive", storageType: "ONEDRIVE" },
};

function notFound(): HttpError {
  return new HttpError({
    status: 404,
    errorCode: "RECORDING_NOT_FOUND",
    message: "Recording not found",
  });
}

export function objectUrl(deps: ServiceDeps, key: string): string {
  return `${deps.origin()}/objects/${key}`;
}

function requireRecording(
  book: RecordingBook,
  user: UserAccount,
  id: string,
): StoredRecording {
  const found = book.ofUser(user.id, id);
  if (!found) throw notFound();
  return found;
}

function tagsOf(value: JsonValue | undefined): string[] {
  if (Array.isArray(value))
    return value.filter((t): t is string => typeof t === "string");
  if (typeof value === "string")
    return value.split(";").filter((t) => t !== "");
  return [];
}

function requireText(body: JsonObject, key: string): string {
  const value = body[key];
  if (typeof value !== "string" || value.trim() === "")
    throw badRequest("INVALID_REQUEST", `${key} is required`);
  return value;
}

function optionalText(value: JsonValue | string | undefined): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

function transcriptAnswer(recording: StoredRecording): JsonObject {
  return { ...recording.transcript };
}

/** The record answered for a recording (kept fields plus its attachments' count). */
export function recordingJson(recording: StoredRecording): JsonObject {
  return { ...recording.record };
}

async function formParts(
  ctx: RouteContext,
  limit: number,
): Promise<FormPart[]> {
  return parseMultipart(await ctx.bytes(limit), ctx.headers["content-type"]);
}

function registerLocal(deps: ServiceDeps, book: RecordingBook) {
  return async (ctx: RouteContext): Promise<Reply> => {
    const user = await requireAccount(deps, ctx);
    const body = await ctx.body();
    if (!isJsonObject(body))
      throw badRequest("INVALID_REQUEST", "Body must be an object");
    const id = requireText(body, "id");
    if (book.recordings.has(id)) {
      throw new HttpError({
        status: 409,
        errorCode: "RECORDING_EXISTS",
        message: "A recording with this id already exists",
        details: "This recording is already registered.",
      });
    }
    const stored = book.add({
      id,
      userId: user.id,
      record: {
        id,
        file_name: requireText(body, "file_name"),
        file_tags: tagsOf(body.file_tags),
        created_at: new Date(deps.state.now()).toISOString(),
        duration: typeof body.duration === "number" ? body.duration : 0,
        file_location: "local",
        file_url: optionalText(body.file_url),
        transcript_location: optionalText(body.transcript_location),
        recording_type: optionalText(body.recording_type) ?? "live",
        language: optionalText(body.language),
        source: optionalText(body.source),
        source_platform: optionalText(body.source_platform),
      },
      transcript: { segments: [], summary: null, action_items: null },
      audioObjectKey: null,
      attachments: [],
    });
    return ok(recordingJson(stored));
  };
}

function parseTranscript(
  text: string | undefined,
): StoredRecording["transcript"] {
  if (text === undefined)
    return { segments: [], summary: null, action_items: null };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    throw badRequest("INVALID_TRANSCRIPT", "transcript_data is not valid JSON");
  }
  if (!isJsonObject(parsed as JsonValue))
    throw badRequest("INVALID_TRANSCRIPT", "transcript_data must be an object");
  const object = parsed as JsonObject;
  return {
    segments: Array.isArray(object.segments) ? object.segments : [],
    summary: object.summary ?? null,
    action_items: object.action_items ?? null,
  };
}

function cloudUpload(deps: ServiceDeps, book: RecordingBook) {
  return async (ctx: RouteContext): Promise<Reply> => {
    const user = await requireAccount(deps, ctx);
    const parts = await formParts(ctx, MAX_UPLOAD_BYTES);
    const audio = parts.find(
      (p) => p.name === "audio_file" && p.fileName !== null,
    );
    if (!audio || audio.data.length === 0)
      throw badRequest("INVALID_REQUEST", "audio_file is required");
    const provider = (fieldText(parts, "cloud_provider") ??
      "s3") as CloudProvider;
    const place = PROVIDER_PLACES[provider];
    if (!place)
      throw badRequest(
        "INVALID_PROVIDER",
        `Unknown cloud provider ${provider}`,
      );
    if (provider !== "s3" && !user.drives[provider]) {
      throw new HttpError({
        status: 400,
        errorCode: "DRIVE_NOT_CONNECTED",
        message: "Cloud not connected",
        details: "Please connect your drive before uploading.",
      });
    }
    const key = fieldText(parts, "idempotency_key");
    if (key) {
      const earlier = book.idempotency.get(`${user.id}:${key}`);
      const found = earlier ? book.ofUser(user.id, earlier) : undefined;
      if (found) return ok(recordingJson(found));
    }
    const wanted = fieldText(parts, "existing_recording_id");
    // The user's own record of that id (a recording kept on the device until now) moves to the
    // cloud in place; another account's id is never taken over.
    const earlier = wanted ? book.ofUser(user.id, wanted) : undefined;
    const id =
      wanted && (earlier || !book.recordings.has(wanted))
        ? wanted
        : randomUUID();
    const object = book.putObject(audio.data, "audio/wav");
    const duration = Number(fieldText(parts, "duration"));
    const stored = book.add({
      id,
      userId: user.id,
      record: {
        id,
        file_name:
          fieldText(parts, "file_name") ?? audio.fileName ?? "Recording",
        file_tags: tagsOf(fieldText(parts, "file_tags")),
        created_at:
          earlier?.record.created_at ??
          new Date(deps.state.now()).toISOString(),
        duration: Number.isFinite(duration) ? duration : 0,
        file_location: place.location,
        file_url: null,
        transcript_location: `transcripts/${id}.json`,
        recording_type: fieldText(parts, "recording_type") ?? "live",
        language: fieldText(parts, "language") ?? null,
        source: fieldText(parts, "source") ?? null,
        source_platform: fieldText(parts, "source_platform") ?? null,
        target_cloud_provider: provider,
        upload_locations: [
          {
            storage_type: place.storageType,
            file_type: "AUDIO",
            file_id: object.key,
          },
        ],
        google_drive_file_id: provider === "google" ? object.key : null,
        onedrive_file_id: provider === "onedrive" ? object.key : null,
      },
      transcript: parseTranscript(fieldText(parts, "transcript_data")),
      audioObjectKey: object.key,
      attachments: earlier?.attachments ?? [],
    });
    if (key) book.idempotency.set(`${user.id}:${key}`, id);
    return ok(recordingJson(stored));
  };
}

function contentOf(deps: ServiceDeps, recording: StoredRecording): JsonObject {
  return {
    audio_url: recording.audioObjectKey
      ? objectUrl(deps, recording.audioObjectKey)
      : null,
    transcript_data: transcriptAnswer(recording),
  };
}

function statsOf(
  deps: ServiceDeps,
  book: RecordingBook,
  user: UserAccount,
): JsonObject {
  const mine = book.listOf(user.id);
  const now = new Date(deps.state.now());
  const thisMonth = mine.filter((r) => {
    const at = new Date(String(r.record.created_at));
    return (
      at.getUTCFullYear() === now.getUTCFullYear() &&
      at.getUTCMonth() === now.getUTCMonth()
    );
  });
  let used = 0;
  for (const r of mine) {
    if (r.record.target_cloud_provider === "s3" && r.audioObjectKey)
      used += book.objects.get(r.audioObjectKey)?.bytes.length ?? 0;
    for (const a of r.attachments)
      used += book.objects.get(a.objectKey)?.bytes.length ?? 0;
  }
  const percent = (used / STORAGE_LIMIT_BYTES) * 100;
  return {
    monthly_recordings_count: thisMonth.length,
    recording_time:
      thisMonth.reduce((sum, r) => sum + Number(r.record.duration ?? 0), 0) /
      60,
    storage_used_bytes: used,
    storage_limit_bytes: STORAGE_LIMIT_BYTES,
    storage_warning_level:
      percent >= 100 ? 100 : percent >= 80 ? Math.floor(percent) : null,
    is_storage_full: used >= STORAGE_LIMIT_BYTES,
  };
}

function attachmentJson(
  deps: ServiceDeps,
  a: StoredRecording["attachments"][number],
): JsonObject {
  return {
    id: a.id,
    file_name: a.fileName,
    content_type: a.contentType,
    url: objectUrl(deps, a.objectKey),
    timestamp_sec: a.timestampSec,
  };
}

const CONTENT_KEYS = [
  "summary",
  "action_items",
  "summary_en",
  "action_items_en",
  "original_language",
  "is_refined",
] as const;

/**
 * The recordings API: registration, cloud upload, list, record, content, statistics,
 * attachments and transcript updates, over the book in `deps.state.recordings`. Other areas add
 * their recordings endpoints (paging, search, deletion, …) beside these.
 */
export function registerRecordingRoutes(
  api: Router,
  pages: Router,
  deps: ServiceDeps,
): void {
  const book = deps.state.recordings;
  api.post("/database/upload", registerLocal(deps, book));
  api.post("/database/cloud/upload", cloudUpload(deps, book));

  api.get("/database/recordings", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const page = Math.max(
      1,
      Math.floor(Number(ctx.query.get("page") ?? 1)) || 1,
    );
    const limit = Math.min(
      100,
      Math.max(1, Math.floor(Number(ctx.query.get("limit") ?? 20)) || 20),
    );
    const mine = book.listOf(user.id);
    const items = mine
      .slice((page - 1) * limit, page * limit)
      .map(recordingJson);
    return ok({
      items,
      pagination: {
        current_page: page,
        limit,
        total_items: mine.length,
        total_pages: Math.ceil(mine.length / limit),
        has_next: page * limit < mine.length,
      },
    });
  });

  api.get("/database/recording/:id", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    return ok(recordingJson(requireRecording(book, user, ctx.params.id!)));
  });

  api.get("/database/recording/:id/platform-s3-access", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const recording = requireRecording(book, user, ctx.params.id!);
    if (recording.record.target_cloud_provider !== "s3")
      throw badRequest(
        "NOT_IN_MANAGED_STORAGE",
        "This recording is not in managed storage",
      );
    return ok(contentOf(deps, recording));
  });

  for (const provider of ["google", "onedrive"] as const) {
    api.get(`/cloud/${provider}/file/:id`, async (ctx) => {
      const user = await requireAccount(deps, ctx);
      const recording = requireRecording(book, user, ctx.params.id!);
      if (!user.drives[provider])
        throw badRequest("DRIVE_NOT_CONNECTED", "Please connect your drive");
      if (recording.record.target_cloud_provider !== provider) throw notFound();
      return ok(contentOf(deps, recording));
    });
  }

  api.get("/database/stats", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    return ok(statsOf(deps, book, user));
  });

  api.post("/database/update/transcript-content", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const body = await ctx.body();
    if (!isJsonObject(body))
      throw badRequest("INVALID_REQUEST", "Body must be an object");
    const recording = requireRecording(
      book,
      user,
      String(body.recording_id ?? ""),
    );
    for (const key of CONTENT_KEYS)
      if (key in body) recording.transcript[key] = body[key] ?? null;
    if ("new_segments" in body && Array.isArray(body.new_segments))
      recording.transcript.segments = body.new_segments;
    return ok({ updated: true });
  });

  api.post("/database/recording/:id/attachments", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const recording = requireRecording(book, user, ctx.params.id!);
    const parts = await formParts(ctx, MAX_ATTACHMENT_BODY_BYTES);
    const file = parts.find((p) => p.name === "file" && p.fileName !== null);
    if (!file) throw badRequest("INVALID_REQUEST", "file is required");
    const contentType = file.contentType ?? "application/octet-stream";
    const object = book.putObject(file.data, contentType);
    const timestamp = Number(fieldText(parts, "timestamp_sec") ?? 0);
    const attachment = {
      id: randomUUID(),
      fileName: file.fileName ?? "attachment",
      contentType,
      timestampSec: Number.isFinite(timestamp) ? timestamp : 0,
      objectKey: object.key,
    };
    recording.attachments.push(attachment);
    return ok(attachmentJson(deps, attachment));
  });

  api.get("/database/recording/:id/attachments", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const recording = requireRecording(book, user, ctx.params.id!);
    return ok({
      attachments: recording.attachments.map((a) => attachmentJson(deps, a)),
    });
  });

  api.delete(
    "/database/recording/:id/attachments/:attachmentId",
    async (ctx) => {
      const user = await requireAccount(deps, ctx);
      const recording = requireRecording(book, user, ctx.params.id!);
      const index = recording.attachments.findIndex(
        (a) => a.id === ctx.params.attachmentId,
      );
      if (index === -1) throw notFound();
      const [removed] = recording.attachments.splice(index, 1);
      book.objects.delete(removed!.objectKey);
      return ok({ deleted: true });
    },
  );

  // The object storage's own addresses (audio and attachments), as the service hands them out.
  pages.get("/objects/:key", (ctx) => {
    const object = book.objects.get(ctx.params.key!);
    if (!object) throw notFound();
    return {
      kind: "bytes",
      status: 200,
      bytes: object.bytes,
      contentType: object.contentType,
    };
  });
}

/** Test control: what the service holds, with the stored audio's digest and size. */
export function registerRecordingControl(
  control: Router,
  deps: ServiceDeps,
): void {
  const book = deps.state.recordings;
  control.get("/recordings", (ctx) => {
    const email = ctx.query.get("email");
    const user = email ? deps.state.findByEmail(email) : undefined;
    const list = user ? book.listOf(user.id) : [...book.recordings.values()];
    return ok(
      list.map((r) => {
        const audio = r.audioObjectKey
          ? book.objects.get(r.audioObjectKey)
          : undefined;
        return {
          userId: r.userId,
          record: recordingJson(r),
          transcript: r.transcript,
          audio: audio
            ? { key: audio.key, sha256: audio.sha256, size: audio.bytes.length }
            : null,
          attachments: r.attachments.map((a) => {
            const object = book.objects.get(a.objectKey);
            return {
              fileName: a.fileName,
              sha256: object?.sha256 ?? null,
              size: object?.bytes.length ?? 0,
            };
          }),
        };
      }),
    );
  });
  control.get("/objects/:key", (ctx) => {
    const object = book.objects.get(ctx.params.key!);
    if (!object) throw notFound();
    return {
      kind: "bytes",
      status: 200,
      bytes: object.bytes,
      contentType: object.contentType,
    };
  });
}
