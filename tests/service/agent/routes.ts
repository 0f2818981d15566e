import { createHash } from "node:crypto";
import { requireAccount } from "../auth/session";
import {
  badRequest,
  isJsonObject,
  ok,
  type JsonObject,
  type JsonValue,
} from "../core/http";
import type { Router } from "../core/router";
import type { ServiceDeps } from "../deps";
import {
  bestMatchingLine,
  extractiveActionItems,
  extractiveSummary,
} from "./summarizer";

function objectBody(body: JsonValue): JsonObject {
  if (!isJsonObject(body))
    throw badRequest("INVALID_REQUEST", "Body must be an object");
  return body;
}

function transcriptText(body: JsonObject): string {
  const text = body.transcript_text;
  if (typeof text !== "string" || text.trim() === "")
    throw badRequest("INVALID_REQUEST", "transcript_text is required");
  return text;
}

/** The assistant endpoints: summary, action items, a per-transcript index and questions on it. */
export function registerAgentRoutes(api: Router, deps: ServiceDeps): void {
  const collections = deps.state.agentCollections;

  api.post("/agent/generate-summary", async (ctx) => {
    await requireAccount(deps, ctx);
    const text = transcriptText(objectBody(await ctx.body()));
    return ok({
      summary: extractiveSummary(text),
      action_items: extractiveActionItems(text),
    });
  });

  api.post("/agent/generate-action-items", async (ctx) => {
    await requireAccount(deps, ctx);
    const text = transcriptText(objectBody(await ctx.body()));
    return ok({ summary: null, action_items: extractiveActionItems(text) });
  });

  api.post("/agent/create-vector-db", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const body = objectBody(await ctx.body());
    const segments = Array.isArray(body.transcript_data)
      ? body.transcript_data
      : [];
    const lines = segments
      .map((s) =>
        isJsonObject(s) && typeof s.text === "string" ? s.text.trim() : "",
      )
      .filter((t) => t !== "");
    const name = `col-${createHash("sha256")
      .update(
        `${user.id}\n${String(body.file_name ?? "")}\n${lines.join("\n")}`,
      )
      .digest("hex")
      .slice(0, 16)}`;
    collections.set(name, { userId: user.id, lines });
    return ok({ collection_name: name });
  });

  api.post("/agent/chat", async (ctx) => {
    const user = await requireAccount(deps, ctx);
    const body = objectBody(await ctx.body());
    const query = typeof body.query === "string" ? body.query : "";
    if (query.trim() === "")
      throw badRequest("INVALID_REQUEST", "query is required");
    const name =
      typeof body.collection_name === "string" ? body.collection_name : null;
    const collection = name ? collections.get(name) : undefined;
    if (body.use_rag === true && (!collection || collection.userId !== user.id))
      throw badRequest("COLLECTION_NOT_FOUND", "No such transcript index");
    const line = collection ? bestMatchingLine(collection.lines, query) : null;
    return ok({ answer: chatAnswer(line, collection?.lines ?? []) });
  });
}

/**
 * A deterministic markdown answer: the best matching line first (as its own paragraph, so tests
 * can find it), then the transcript's first lines as a table and a list of the matched words.
 */
export function chatAnswer(
  line: string | null,
  lines: readonly string[],
): string {
  if (!line) return "I could not find that in the transcript.";
  const rows = lines
    .slice(0, 3)
    .map((l, i) => `| ${i + 1} | ${l.replace(/\|/g, "\\|")} |`)
    .join("\n");
  const points = line
    .split(/\s+/)
    .filter((w) => w.length > 3)
    .slice(0, 3)
    .map((w) => `- ${w}`)
    .join("\n");
  return [
    `From the transcript: "${line}"`,
    "",
    "## Where it was said",
    "",
    "| # | Line |",
    "|---|---|",
    rows,
    "",
    "**Key words**",
    "",
    points,
  ].join("\n");
}
