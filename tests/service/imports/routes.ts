import { randomUUID } from "node:crypto";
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
import { sha256 } from "../recordings/book";
import { fieldText, parseMultipart } from "../recordings/multipart";
import { MAX_UPLOAD_BYTES } from "../recordings/routes";

const CHUNK_LIMIT = 16 * 1024 * 1024;

interface ImportJob {
  id: string;
  userId: number;
  fileName: string;
  language: string;
  bytes: Buffer;
  statusReads: number;
  discarded: boolean;
  outcome: "complete" | "failed" | "running";
  failDetail: string;
}

interface ChunkedUpload {
  id: string;
  userId: number;
  totalChunks: number;
  totalSize: number;
  chunks: Buffer[];
}

interface ImportBook {
  generation: number;
  jobs: Map<string, ImportJob>;
  uploads: Map<string, ChunkedUpload>;
  combined: Map<string, { userId: number; bytes: Buffer }>;
  /** "<user>:<idempotency key>" → job id. */
  idempotency: Map<string, string>;
  switches: { fail: string | null; never: boolean };
}

const books = new WeakMap<object, ImportBook>();

function bookOf(deps: ServiceDeps): ImportBook {
  let book = books.get(deps.state);
  if (!book || book.generation !== deps.state.generation) {
    book = {
      generation: deps.state.generation,
      jobs: new Map(),
      uploads: new Map(),
      combined: new Map(),
      idempotency: new Map(),
      switches: { fail: null, never: false },
    };
    books.set(deps.state, book);
  }
  return book;
}

/** Seconds of audio: 16-bit mono 16 kHz for a WAV (after its 44-byte header), else 1 s per 16 kB. */
export function importedDuration(fileName: string, bytes: Buffer): number {
  if (/\.wav$/i.test(fileName) && bytes.length > 44)
    return Math.round(((bytes.length - 44) / 32000) * 10) / 10;
  return Math.round((bytes.length / 16000) * 10) / 10;
}

/** One transcript row per started 10 s of audio, naming the file, so a test can check it. */
export function importedTranscript(
  fileName: string,
  duration: number,
): JsonValue[] {
  const rows: JsonValue[] = [];
  const parts = Math.max(1, Math.ceil(duration / 10));
  for (let i = 0; i < parts; i++) {
    const start = i * 10;
    const end = Math.min(duration, start + 10);
    rows.push([start, end, "Speaker 1", `Imported ${fileName} part ${i + 1}.`]);
  }
  return rows;
}

function jobJson(job: ImportJob): JsonObject {
  const base: JsonObject = { job_id: job.id, status: "queued" };
  if (job.outcome === "running" || job.statusReads < 2) {
    base.status = job.statusReads === 0 ? "queued" : "transcribing";
    return base;
  }
  if (job.outcome === "failed")
    return { ...base, status: "failed", error_detail: job.failDetail };
  const duration = importedDuration(job.fileName, job.bytes);
  return {
    ...base,
    status: "complete",
    duration_seconds: duration,
    transcript: importedTranscript(job.fileName, duration),
  };
}

/** Imports of audio files: whole or chunked uploads, then a transcription job to follow. */
export function registerImportRoutes(
  api: Router,
  control: Router,
  deps: ServiceDeps,
): void {
  function createJob(
    userId: number,
    fileName: string,
    language: string,
    bytes: Buffer,
    key: string | undefined,
  ): ImportJob {
    const book = bookOf(deps);
    const earlier = key ? book.idempotency.get(`${userId}:${key}`) : undefined;
    if (earlier && book.jobs.has(earlier)) return book.jobs.get(earlier)!;
    const job: ImportJob = {
      id: randomUUID(),
      userId,
      fileName,
      language,
      bytes,
      statusReads: 0,
      discarded: false,
      outcome: book.switches.never
        ? "running"
        : book.switches.fail !== null
          ? "failed"
          : "complete",
      failDetail: book.switches.fail ?? "",
    };
    book.jobs.set(job.id, job);
    if (key) book.idempotency.set(`${userId}:${key}`, job.id);
    return job;
  }

  function ownJob(userId: number, id: string): ImportJob {
    const job = bookOf(deps).jobs.get(id);
    if (!job || job.userId !== userId || job.discarded)
      throw new HttpError({
        status: 404,
        errorCode: "JOB_NOT_FOUND",
        message: "Transcription job not found",
      });
    return job;
  }

  api.get("/database/pre-recorded/active", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const active = [...bookOf(deps).jobs.values()].find(
      (j) =>
        j.userId === user.id &&
        !j.discarded &&
        jobJson(j).status !== "complete" &&
        jobJson(j).status !== "failed",
    );
    return ok(active ? jobJson(active) : {});
  });

  api.post("/database/pre-recorded/upload", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const parts = parseMultipart(
      await ctx.bytes(MAX_UPLOAD_BYTES),
      ctx.headers["content-type"],
    );
    const audio = parts.find(
      (p) => p.name === "audio_file" && p.fileName !== null,
    );
    if (!audio || audio.data.length === 0)
      throw badRequest("INVALID_REQUEST", "audio_file is required");
    const name = fieldText(parts, "file_name") ?? audio.fileName ?? "audio";
    const job = createJob(
      user.id,
      name,
      fieldText(parts, "language") ?? "english",
      audio.data,
      fieldText(parts, "idempotency_key"),
    );
    return ok({ job_id: job.id, status: "queued" });
  });

  api.post("/file/chunked/init", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const body = await ctx.body();
    if (!isJsonObject(body))
      throw badRequest("INVALID_REQUEST", "Body must be an object");
    const total = body.total_chunks;
    const size = body.total_size_bytes;
    if (
      typeof total !== "number" ||
      !Number.isInteger(total) ||
      total < 1 ||
      typeof size !== "number" ||
      size < 1
    )
      throw badRequest(
        "INVALID_REQUEST",
        "total_chunks and total_size_bytes must be positive numbers",
      );
    if (body.purpose !== "prerecorded")
      throw badRequest("INVALID_REQUEST", "purpose must be prerecorded");
    const upload: ChunkedUpload = {
      id: randomUUID(),
      userId: user.id,
      totalChunks: total,
      totalSize: size,
      chunks: [],
    };
    bookOf(deps).uploads.set(upload.id, upload);
    return ok({ upload_id: upload.id });
  });

  api.post("/file/chunked/upload", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const parts = parseMultipart(
      await ctx.bytes(CHUNK_LIMIT),
      ctx.headers["content-type"],
    );
    const book = bookOf(deps);
    const upload = book.uploads.get(fieldText(parts, "upload_id") ?? "");
    if (!upload || upload.userId !== user.id)
      throw new HttpError({
        status: 404,
        errorCode: "UPLOAD_NOT_FOUND",
        message: "Upload not found",
      });
    const index = Number(fieldText(parts, "chunk_index"));
    if (!Number.isInteger(index) || index !== upload.chunks.length)
      throw badRequest(
        "INVALID_REQUEST",
        `expected chunk ${upload.chunks.length}`,
      );
    const chunk = parts.find((p) => p.name === "chunk_file");
    if (!chunk) throw badRequest("INVALID_REQUEST", "chunk_file is required");
    upload.chunks.push(chunk.data);
    const last = fieldText(parts, "is_last_chunk") === "true";
    if (!last) return ok({ received: index });
    const combined = Buffer.concat(upload.chunks);
    if (
      upload.chunks.length !== upload.totalChunks ||
      combined.length !== upload.totalSize
    )
      throw badRequest(
        "INCOMPLETE_UPLOAD",
        "The chunks do not add up to the announced file",
      );
    const path = `/uploads/${upload.id}/combined`;
    book.combined.set(path, { userId: user.id, bytes: combined });
    book.uploads.delete(upload.id);
    return ok({ combined_file_path: path });
  });

  api.post("/database/pre-recorded/upload-chunked", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const parts = parseMultipart(
      await ctx.bytes(1024 * 1024),
      ctx.headers["content-type"],
    );
    const combined = bookOf(deps).combined.get(
      fieldText(parts, "combined_file_path") ?? "",
    );
    if (!combined || combined.userId !== user.id)
      throw badRequest("INVALID_REQUEST", "Unknown combined file");
    const job = createJob(
      user.id,
      fieldText(parts, "file_name") ?? "audio",
      fieldText(parts, "language") ?? "english",
      combined.bytes,
      fieldText(parts, "idempotency_key"),
    );
    return ok({ job_id: job.id, status: "queued" });
  });

  api.get("/database/pre-recorded/:id/status", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const job = ownJob(user.id, ctx.params.id!);
    const answer = jobJson(job);
    job.statusReads += 1;
    return ok(answer);
  });

  api.post("/database/pre-recorded/:id/discard", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    ownJob(user.id, ctx.params.id!).discarded = true;
    return ok({ discarded: true });
  });

  control.post("/imports/switches", async (ctx) => {
    const body = await ctx.body();
    if (!isJsonObject(body))
      throw badRequest("INVALID_REQUEST", "Body must be an object");
    const switches = bookOf(deps).switches;
    if ("fail" in body)
      switches.fail =
        typeof body.fail === "string"
          ? body.fail
          : body.fail === true
            ? ""
            : null;
    if ("never" in body) switches.never = body.never === true;
    return ok({ ...switches });
  });

  control.get("/imports", () =>
    ok(
      [...bookOf(deps).jobs.values()].map((j) => ({
        job_id: j.id,
        file_name: j.fileName,
        size: j.bytes.length,
        sha256: sha256(j.bytes),
        discarded: j.discarded,
      })),
    ),
  );
}
