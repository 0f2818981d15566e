import { randomBytes } from "node:crypto";
import { requireAccount } from "../auth/session";
import {
  HttpError,
  badRequest,
  isJsonObject,
  ok,
  type JsonObject,
  type JsonValue,
} from "../core/http";
import type { Router } from "../core/router";
import type { ServiceDeps } from "../deps";
import type { UserAccount } from "../state/model";
import type { StoredRecording } from "../recordings/book";
import { fieldText, parseMultipart } from "../recordings/multipart";
import { MAX_UPLOAD_BYTES, objectUrl } from "../recordings/routes";

interface Share {
  token: string;
  recordingId: string;
  ownerId: number;
  isPublic: boolean;
  allowedEmails: string[];
  expiresAt: number;
}

interface ShareBook {
  generation: number;
  byToken: Map<string, Share>;
}

const books = new WeakMap<object, ShareBook>();

function sharesOf(deps: ServiceDeps): ShareBook {
  let book = books.get(deps.state);
  if (!book || book.generation !== deps.state.generation) {
    book = { generation: deps.state.generation, byToken: new Map() };
    books.set(deps.state, book);
  }
  return book;
}

function notFound(message = "Recording not found"): HttpError {
  return new HttpError({
    status: 404,
    errorCode: "RECORDING_NOT_FOUND",
    message,
  });
}

function linkJson(deps: ServiceDeps, share: Share): JsonObject {
  return {
    share_url: `${deps.origin()}/s/${share.token}`,
    deeplink_url: `tavronotes://share/${share.token}`,
    is_public: share.isPublic,
    allowed_emails: share.allowedEmails,
    expires_at: new Date(share.expiresAt).toISOString(),
  };
}

function emailsOf(value: JsonValue | undefined): string[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter((e): e is string => typeof e === "string" && e.includes("@"))
    .map((e) => e.toLowerCase());
}

function hoursOf(value: JsonValue | string | undefined): number {
  const hours = Number(value ?? 24);
  if (!Number.isFinite(hours) || hours <= 0 || hours > 24 * 30)
    throw badRequest(
      "INVALID_REQUEST",
      "expires_in_hours must be a positive number of hours",
    );
  return hours;
}

/** Share links: create, regenerate, read the current one, and the shared view by token. */
export function registerSharingRoutes(
  api: Router,
  control: Router,
  deps: ServiceDeps,
): void {
  const recordings = deps.state.recordings;

  function currentShare(recordingId: string): Share | undefined {
    return [...sharesOf(deps).byToken.values()].find(
      (s) => s.recordingId === recordingId,
    );
  }

  function issue(
    user: UserAccount,
    recording: StoredRecording,
    emails: string[],
    hours: number,
    regenerate: boolean,
  ): Share {
    const book = sharesOf(deps);
    const existing = currentShare(recording.id);
    if (existing && regenerate) book.byToken.delete(existing.token);
    const share: Share =
      existing && !regenerate
        ? existing
        : {
            token: randomBytes(12).toString("base64url"),
            recordingId: recording.id,
            ownerId: user.id,
            isPublic: true,
            allowedEmails: [],
            expiresAt: 0,
          };
    share.isPublic = emails.length === 0;
    share.allowedEmails = emails;
    share.expiresAt = deps.state.now() + hours * 3600_000;
    book.byToken.set(share.token, share);
    return share;
  }

  api.post("/sharing/generate", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const body = await ctx.body();
    if (!isJsonObject(body))
      throw badRequest("INVALID_REQUEST", "Body must be an object");
    const recording = recordings.ofUser(
      user.id,
      String(body.recording_id ?? ""),
    );
    if (!recording) throw notFound();
    if (recording.record.file_location === "local")
      throw badRequest(
        "UNABLE_TO_DOWNLOAD",
        "Unable to download the recording: it is kept on the owner's device",
      );
    const share = issue(
      user,
      recording,
      emailsOf(body.allowed_emails),
      hoursOf(body.expires_in_hours),
      body.regenerate === true,
    );
    return ok(linkJson(deps, share));
  });

  api.get("/sharing/recording/:id", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const recording = recordings.ofUser(user.id, ctx.params.id!);
    if (!recording) throw notFound();
    const share = currentShare(recording.id);
    return ok(
      share && share.expiresAt > deps.state.now()
        ? linkJson(deps, share)
        : null,
    );
  });

  api.post("/sharing/upload-and-share", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const parts = parseMultipart(
      await ctx.bytes(MAX_UPLOAD_BYTES),
      ctx.headers["content-type"],
    );
    const recording = recordings.ofUser(
      user.id,
      fieldText(parts, "recording_id") ?? "",
    );
    if (!recording) throw notFound();
    const file = parts.find(
      (p) => p.name === "recording_file" && p.fileName !== null,
    );
    if (!file || file.data.length === 0)
      throw badRequest("INVALID_REQUEST", "recording_file is required");
    const stored = recordings.putObject(
      file.data,
      file.contentType ?? "application/octet-stream",
    );
    recording.audioObjectKey = stored.key;
    recording.record.shared_audio_file_name = file.fileName;
    const transcriptText = fieldText(parts, "transcript_text");
    if (transcriptText) {
      let parsed: unknown;
      try {
        parsed = JSON.parse(transcriptText);
      } catch {
        throw badRequest("INVALID_REQUEST", "transcript_text is not JSON");
      }
      if (isJsonObject(parsed as JsonValue)) {
        const t = parsed as JsonObject;
        if (Array.isArray(t.segments))
          recording.transcript.segments = t.segments;
        if (t.summary !== undefined) recording.transcript.summary = t.summary;
        if (t.action_items !== undefined)
          recording.transcript.action_items = t.action_items;
      }
    }
    const emails = parts
      .filter((p) => p.name === "allowed_emails")
      .map((p) => p.data.toString("utf8").toLowerCase());
    const share = issue(
      user,
      recording,
      emails,
      hoursOf(fieldText(parts, "expires_in_hours")),
      fieldText(parts, "regenerate") === "true",
    );
    return ok(linkJson(deps, share));
  });

  api.get("/sharing/view/:token", async (ctx) => {
    const viewer = await requireAccount(deps, ctx);
    const share = sharesOf(deps).byToken.get(ctx.params.token!);
    const gone = () =>
      new HttpError({
        status: 404,
        errorCode: "SHARE_NOT_FOUND",
        message: "Share link not found",
        details: "This share link is invalid or has expired.",
      });
    if (!share || share.expiresAt <= deps.state.now()) throw gone();
    if (
      !share.isPublic &&
      viewer.id !== share.ownerId &&
      !share.allowedEmails.includes(viewer.email.toLowerCase())
    )
      throw new HttpError({
        status: 403,
        errorCode: "SHARE_FORBIDDEN",
        message: "Access denied",
        details: "You don't have access to this recording.",
      });
    const recording = recordings.recordings.get(share.recordingId);
    if (!recording) throw gone();
    const owner = deps.state.users.get(share.ownerId);
    return ok({
      title: recording.record.file_name ?? null,
      shared_by: owner?.name || owner?.email || null,
      created_at: recording.record.created_at ?? null,
      duration: recording.record.duration ?? null,
      file_tags: recording.record.file_tags ?? [],
      transcript_data: { ...recording.transcript },
      file_url: recording.audioObjectKey
        ? objectUrl(deps, recording.audioObjectKey)
        : null,
      attachments: recording.attachments.map((a) => ({
        id: a.id,
        url: objectUrl(deps, a.objectKey),
        file_name: a.fileName,
        content_type: a.contentType,
        timestamp_sec: a.timestampSec,
      })),
    });
  });

  control.post("/shares/:token/expire", (ctx) => {
    const share = sharesOf(deps).byToken.get(ctx.params.token!);
    if (!share) throw notFound("No such share");
    share.expiresAt = deps.state.now() - 1;
    return ok({ expired: true });
  });
}
