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
import { extractiveActionItems, extractiveSummary } from "../agent/summarizer";
import { parseMultipart } from "../recordings/multipart";
import { MAX_UPLOAD_BYTES } from "../recordings/routes";
import {
  advance,
  jobJson,
  libraryState,
  newJob,
  refinedSegments,
  renamedSegment,
  type DiarizeMode,
} from "./jobs";
import { seedRecordings } from "./seed";

function notFound(message = "Recording not found"): HttpError {
  return new HttpError({
    status: 404,
    errorCode: "RECORDING_NOT_FOUND",
    message,
  });
}

function objectBody(body: JsonValue): JsonObject {
  if (!isJsonObject(body))
    throw badRequest("INVALID_REQUEST", "Body must be an object");
  return body;
}

function segmentText(segment: JsonValue): string {
  if (Array.isArray(segment)) return String(segment[3] ?? "");
  if (segment && typeof segment === "object")
    return String((segment as JsonObject).text ?? "");
  return "";
}

/** Deterministic "translation": each text marked as English. */
export function toEnglish(text: string): string {
  return text === "" ? "" : `[EN] ${text}`;
}

/**
 * The recordings library's endpoints: deletion, audio deletion, speaker renaming, the refinement
 * upload and jobs, and translation.
 */
export function registerLibraryRoutes(api: Router, deps: ServiceDeps): void {
  const book = deps.state.recordings;
  const mine = async (
    ctx: Parameters<Parameters<Router["get"]>[1]>[0],
    id: string,
  ) => {
    const user = await requireAccount(deps, ctx);
    const recording = book.ofUser(user.id, id);
    if (!recording) throw notFound();
    return { user, recording };
  };

  api.delete("/database/recording/:id", async (ctx) => {
    const { recording } = await mine(ctx, ctx.params.id!);
    if (recording.audioObjectKey) book.objects.delete(recording.audioObjectKey);
    for (const a of recording.attachments) book.objects.delete(a.objectKey);
    book.recordings.delete(recording.id);
    const library = libraryState(deps.state);
    for (const [id, job] of library.jobs)
      if (job.recordingId === recording.id) library.jobs.delete(id);
    return ok({ deleted: true });
  });

  api.delete("/database/recording/:id/audio", async (ctx) => {
    const { recording } = await mine(ctx, ctx.params.id!);
    if (recording.audioObjectKey) book.objects.delete(recording.audioObjectKey);
    recording.audioObjectKey = null;
    recording.record.is_audio_file_deleted = true;
    return ok({ deleted: true });
  });

  api.post("/database/update/transcript-speaker", async (ctx) => {
    const body = objectBody(await ctx.body());
    const { recording } = await mine(ctx, String(body.recording_id ?? ""));
    const mapping = body.speaker_mappings;
    if (!isJsonObject(mapping))
      throw badRequest("INVALID_REQUEST", "speaker_mappings must be an object");
    const names: Record<string, string> = {};
    for (const [from, to] of Object.entries(mapping))
      if (typeof to === "string") names[from] = to;
    recording.transcript.segments = recording.transcript.segments.map((s) =>
      renamedSegment(s, names),
    );
    return ok({ updated: true });
  });

  api.post("/file/process", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const parts = parseMultipart(
      await ctx.bytes(MAX_UPLOAD_BYTES),
      ctx.headers["content-type"],
    );
    const audio = parts.find(
      (p) => p.name === "audio_file" && p.fileName !== null,
    );
    if (!audio || audio.data.length === 0)
      throw badRequest(
        "INVALID_REQUEST",
        "audio_file is required",
        "No audio file was sent.",
      );
    const stored = `${Date.now()}-${audio.fileName}`;
    libraryState(deps.state).processed.set(stored, {
      userId: user.id,
      size: audio.data.length,
    });
    return { ...ok({ filename: stored }), headers: { "x-filename": stored } };
  });

  api.post("/diarize/jobs", async (ctx) => {
    const body = objectBody(await ctx.body());
    const { user, recording } = await mine(
      ctx,
      String(body.recording_id ?? ""),
    );
    const library = libraryState(deps.state);
    const stored = String(body.unique_filename ?? "");
    if (library.processed.get(stored)?.userId !== user.id)
      throw badRequest("UNKNOWN_FILE", "unique_filename was not uploaded");
    const text = recording.transcript.segments.map(segmentText).join("\n");
    const job = newJob(library, {
      userId: user.id,
      recordingId: recording.id,
      uniqueFilename: stored,
      result: {
        segments: refinedSegments(recording.transcript.segments),
        summary_regenerated: text.trim() !== "",
        summary: text.trim() !== "" ? extractiveSummary(text) : null,
        action_items: text.trim() !== "" ? extractiveActionItems(text) : null,
      },
    });
    return ok(jobJson(job));
  });

  api.get("/diarize/jobs/:jobId", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const job = libraryState(deps.state).jobs.get(ctx.params.jobId!);
    if (!job || job.userId !== user.id) throw notFound("Job not found");
    advance(job);
    return ok(jobJson(job));
  });

  api.post("/diarize/jobs/:jobId/ack", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const job = libraryState(deps.state).jobs.get(ctx.params.jobId!);
    if (!job || job.userId !== user.id) throw notFound("Job not found");
    job.acknowledged = true;
    return ok({ acknowledged: true });
  });

  api.post("/agent/translate", async (ctx) => {
    await requireAccount(deps, ctx);
    const body = objectBody(await ctx.body());
    const summary = typeof body.summary === "string" ? body.summary : "";
    const items = Array.isArray(body.action_items) ? body.action_items : [];
    return ok({
      summary_en: toEnglish(summary),
      action_items_en: items.map((item) => toEnglish(String(item))),
      original_language: "french",
    });
  });
}

const MODES: readonly DiarizeMode[] = ["complete", "fail", "never-ends"];

/** Test control: seed many recordings, choose how refinement jobs end, read the jobs. */
export function registerLibraryControl(
  control: Router,
  deps: ServiceDeps,
): void {
  control.post("/recordings/seed", async (ctx) => {
    const body = objectBody(await ctx.body());
    const email = typeof body.email === "string" ? body.email : "";
    const user = deps.state.findByEmail(email);
    if (!user) throw notFound("No such account");
    const ids = seedRecordings(deps, user.id, body);
    return ok({ ids });
  });

  control.post("/diarize", async (ctx) => {
    const body = objectBody(await ctx.body());
    const library = libraryState(deps.state);
    if (typeof body.mode === "string") {
      if (!MODES.includes(body.mode as DiarizeMode))
        throw badRequest(
          "INVALID_REQUEST",
          `mode is one of ${MODES.join(", ")}`,
        );
      library.mode = body.mode as DiarizeMode;
    }
    if (typeof body.errorDetail === "string")
      library.errorDetail = body.errorDetail;
    return ok({ mode: library.mode });
  });

  control.get("/diarize/jobs", () =>
    ok(
      [...libraryState(deps.state).jobs.values()].map((job) => ({
        id: job.id,
        recordingId: job.recordingId,
        status: jobJson(job).status ?? null,
        acknowledged: job.acknowledged,
        uploadedBytes:
          libraryState(deps.state).processed.get(job.uniqueFilename)?.size ?? 0,
      })),
    ),
  );
}
