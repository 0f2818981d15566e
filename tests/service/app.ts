import {
  createServer,
  type IncomingMessage,
  type Server,
  type ServerResponse,
} from "node:http";
import type { AddressInfo } from "node:net";
import { registerActionItemRoutes } from "./actionItems/routes";
import { registerAuthRoutes } from "./auth/routes";
import {
  DEFAULT_TOKEN_TTL_SECONDS,
  TokenIssuer,
  bearerToken,
} from "./auth/tokens";
import { registerContactRoutes } from "./contact/routes";
import { registerControlRoutes } from "./control/routes";
import { registerImportRoutes } from "./imports/routes";
import { registerSharingRoutes } from "./sharing/routes";
import { CorsPolicy, DEFAULT_ALLOWED_ORIGINS } from "./core/cors";
import { FaultBoard } from "./core/faults";
import {
  HttpError,
  MAX_JSON_BODY_BYTES,
  errorBody,
  parseJsonBody,
  readBodyBytes,
  readBodyText,
  writeReply,
  type JsonValue,
  type Reply,
} from "./core/http";
import { RequestLog, type RequestEntry } from "./core/request-log";
import { Router, type RouteContext } from "./core/router";
import { presetContext, type LogLine, type ServiceDeps } from "./deps";
import { registerDriveRoutes } from "./drives/routes";
import { registerConsolePages } from "./organisation/console";
import { registerOrganisationRoutes } from "./organisation/routes";
import { registerPlanRoutes } from "./plans/routes";
import { ServiceState } from "./state/store";
import { registerUserRoutes } from "./users/routes";
import { registerAgentRoutes } from "./agent/routes";
import {
  registerLibraryControl,
  registerLibraryRoutes,
} from "./library/routes";
import {
  MAX_UPLOAD_BYTES,
  registerRecordingControl,
  registerRecordingRoutes,
} from "./recordings/routes";
import { registerLiveControl } from "./live/control";
import { registerLiveRoutes } from "./live/routes";
import { LiveService } from "./live/service";
import { attachLiveSocket } from "./live/socket";

export const API_PREFIX = "/api";
export const CONTROL_PREFIX = "/__test";
/** The longest a test may make the service unreachable. */
export const MAX_UNREACHABLE_MS = 5 * 60 * 1000;
const LOOPBACK_HOSTS = new Set(["127.0.0.1", "::1", "localhost"]);

export interface StandInOptions {
  /** Loopback address to listen on (default 127.0.0.1); other addresses are refused. */
  host?: string;
  /** 0 (default) picks a free port. */
  port?: number;
  /** HS256 key (at least 32 bytes); random when not given. */
  signingKey?: string | Uint8Array;
  tokenTtlSeconds?: number;
  corsOrigins?: readonly string[];
  contactUrl?: string | null;
  log?: LogLine;
  /** Clock for codes, consents and token times (tests move it). */
  now?: () => number;
}

export interface StandIn {
  /** e.g. "http://127.0.0.1:43123" */
  readonly origin: string;
  /** `origin` + "/api": the pages' API_BASE_URL. */
  readonly apiBaseUrl: string;
  readonly deps: ServiceDeps;
  readonly requests: RequestLog;
  /** The live-transcription socket's keys, switches and connection records. */
  readonly live: LiveService;
  close(): Promise<void>;
}

/** True for a Host header naming the loopback interface (with any port). */
export function isLoopbackHost(host: string | undefined): boolean {
  if (host === undefined) return false;
  const name = host.startsWith("[")
    ? host.slice(0, host.indexOf("]") + 1)
    : host.split(":")[0]!;
  return name === "127.0.0.1" || name === "localhost" || name === "[::1]";
}

/** Builds the stand-in service and starts listening. */
export async function startStandIn(
  options: StandInOptions = {},
): Promise<StandIn> {
  const host = options.host ?? "127.0.0.1";
  if (!LOOPBACK_HOSTS.has(host)) {
    throw new Error(
      `The stand-in service listens on loopback only, not on ${host}`,
    );
  }
  const now = options.now ?? Date.now;
  const log = options.log ?? (() => undefined);
  let origin = "";
  const faultsContext = (): ReturnType<typeof presetContext> =>
    presetContext(deps);
  const deps: ServiceDeps = {
    state: new ServiceState(now),
    tokens: new TokenIssuer(
      options.signingKey,
      options.tokenTtlSeconds ?? DEFAULT_TOKEN_TTL_SECONDS,
      now,
    ),
    faults: new FaultBoard(faultsContext),
    log,
    origin: () => origin,
    contactUrl: options.contactUrl ?? null,
  };
  const cors = new CorsPolicy(options.corsOrigins ?? DEFAULT_ALLOWED_ORIGINS);
  const requests = new RequestLog();
  const held = new Set<ServerResponse>();
  const timers = new Set<NodeJS.Timeout>();

  const api = new Router();
  const pages = new Router();
  const control = new Router();
  registerAuthRoutes(api, deps);
  registerUserRoutes(api, deps);
  registerPlanRoutes(api, deps);
  registerDriveRoutes(api, pages, deps);
  registerOrganisationRoutes(api, deps);
  registerActionItemRoutes(api, control, deps);
  registerContactRoutes(api, control, deps);
  registerConsolePages(pages, deps);
  registerRecordingRoutes(api, pages, deps);
  registerAgentRoutes(api, deps);
  registerLibraryRoutes(api, deps);
  registerSharingRoutes(api, control, deps);
  registerImportRoutes(api, control, deps);
  registerRecordingControl(control, deps);
  registerLibraryControl(control, deps);
  control.post("/unreachable", async (ctx) => {
    const body = await ctx.body();
    const forMs =
      typeof body === "object" && body !== null && !Array.isArray(body)
        ? Number(body.forMs)
        : NaN;
    if (!Number.isFinite(forMs) || forMs < 1 || forMs > MAX_UNREACHABLE_MS) {
      throw new HttpError({
        status: 400,
        errorCode: "INVALID_FAULTS",
        message: `forMs must be between 1 and ${MAX_UNREACHABLE_MS}`,
      });
    }
    // After this answer has gone out, nobody listens on the port (connections are refused)
    // until the time is up; then the service listens again with its state as it was.
    setImmediate(() => goUnreachable(forMs));
    return { kind: "json", status: 200, body: { data: { forMs } } };
  });
  const live = new LiveService(now);
  registerLiveRoutes(api, deps, live);
  registerLiveControl(control, live);
  registerControlRoutes(control, deps, {
    requests,
    resetOthers: () => live.reset(),
    releaseHeld: () => {
      const count = held.size;
      for (const res of held) res.destroy();
      held.clear();
      return count;
    },
  });

  const sleep = (ms: number): Promise<void> =>
    new Promise((resolve) => {
      const timer = setTimeout(() => {
        timers.delete(timer);
        resolve();
      }, ms);
      timers.add(timer);
    });

  async function handle(
    req: IncomingMessage,
    res: ServerResponse,
  ): Promise<void> {
    const method = (req.method ?? "GET").toUpperCase();
    const url = new URL(req.url ?? "/", "http://stand-in.invalid");
    const path = url.pathname;
    const started = Date.now();
    let outcome: number | string = "aborted";
    // Logged on arrival so tests can see calls that are still held; the outcome follows.
    const entry: RequestEntry = {
      at: new Date(started).toISOString(),
      method,
      path,
      outcome: "pending",
      hadBearer: typeof req.headers.authorization === "string",
      bearerUser: null,
      origin:
        typeof req.headers.origin === "string" ? req.headers.origin : null,
    };
    if (!path.startsWith(`${CONTROL_PREFIX}/`)) {
      requests.add(entry);
      const bearer = bearerToken(req.headers.authorization);
      if (bearer !== null)
        void deps.tokens.verify(bearer).then((verified) => {
          if (verified.ok) entry.bearerUser = Number(verified.claims.sub);
        });
    }
    res.on("close", () => {
      if (res.writableFinished) outcome = res.statusCode;
      entry.outcome = outcome;
      if (path !== `${CONTROL_PREFIX}/health`)
        log(`${method} ${path} -> ${outcome} (${Date.now() - started} ms)`);
    });

    // A fault rule that looks into bodies has the body read before the call is dispatched.
    let preRead: Buffer | undefined;
    const ctx = (subPath: string): RouteContext => {
      let text: Promise<string> | undefined;
      const readBytes = async (limit: number): Promise<Buffer> => {
        if (preRead === undefined) return readBodyBytes(req, limit);
        if (preRead.length > limit)
          throw new HttpError({
            status: 413,
            errorCode: "PAYLOAD_TOO_LARGE",
            message: "Request body is too large",
          });
        return preRead;
      };
      const readText = (): Promise<string> =>
        (text ??=
          preRead === undefined
            ? readBodyText(req)
            : readBytes(MAX_JSON_BODY_BYTES).then((b) => b.toString("utf8")));
      return {
        method,
        path: subPath,
        params: {},
        query: url.searchParams,
        headers: req.headers,
        text: readText,
        bytes: readBytes,
        body: async (): Promise<JsonValue> =>
          parseJsonBody(await readText(), req.headers["content-type"]),
      };
    };

    if (!isLoopbackHost(req.headers.host)) {
      // A page that re-pointed its own host name at this machine must not reach the stand-in.
      send(
        res,
        {
          kind: "json",
          status: 421,
          body: errorBody({
            errorCode: "MISDIRECTED_REQUEST",
            message: "Unknown host",
          }),
        },
        {},
      );
      return;
    }
    if (path === API_PREFIX || path.startsWith(`${API_PREFIX}/`)) {
      const apiPath = path.slice(API_PREFIX.length) || "/";
      if (method === "OPTIONS") {
        const pre = cors.preflight(req.headers);
        writeReply(res, { kind: "empty", status: pre.status }, pre.headers);
        return;
      }
      const corsHeaders = cors.answerHeaders(req.headers);
      if (deps.faults.needsBody(method, apiPath)) {
        try {
          preRead = await readBodyBytes(req, MAX_UPLOAD_BYTES);
        } catch (error) {
          if (!(error instanceof HttpError)) throw error;
          const spec = error.spec;
          send(
            res,
            { kind: "json", status: spec.status, body: errorBody(spec) },
            corsHeaders,
          );
          return;
        }
      }
      const decision = deps.faults.decide(
        method,
        apiPath,
        preRead?.toString("utf8"),
      );
      if (decision.delayMs > 0) await sleep(decision.delayMs);
      if (res.destroyed) return;
      switch (decision.action.kind) {
        case "drop":
          outcome = entry.outcome = "dropped";
          req.socket.destroy();
          return;
        case "hang":
          outcome = entry.outcome = "held";
          held.add(res);
          res.on("close", () => held.delete(res));
          return;
        case "answer":
          send(res, decision.action.reply, corsHeaders);
          return;
        case "pass":
          send(res, await dispatch(api, method, ctx(apiPath)), corsHeaders);
          return;
      }
    }
    if (path.startsWith(`${CONTROL_PREFIX}/`)) {
      // Test control is for test code only: a web page (which always sends Origin on the calls
      // that could change anything) never reaches it.
      if (req.headers.origin !== undefined) {
        send(
          res,
          {
            kind: "json",
            status: 403,
            body: errorBody({
              errorCode: "FORBIDDEN",
              message: "Test control refuses browser calls",
            }),
          },
          {},
        );
        return;
      }
      send(
        res,
        await dispatch(control, method, ctx(path.slice(CONTROL_PREFIX.length))),
        {},
      );
      return;
    }
    send(res, await dispatch(pages, method, ctx(path)), {});
  }

  async function dispatch(
    router: Router,
    method: string,
    context: RouteContext,
  ): Promise<Reply> {
    const match = router.match(method, context.path);
    if (match.kind === "none") {
      return {
        kind: "json",
        status: 404,
        body: errorBody({
          errorCode: "NOT_FOUND",
          message: `No endpoint ${method} ${context.path}`,
        }),
      };
    }
    if (match.kind === "wrong-method") {
      return {
        kind: "json",
        status: 405,
        body: errorBody({
          errorCode: "METHOD_NOT_ALLOWED",
          message: `Method ${method} is not allowed here`,
        }),
        headers: { Allow: match.allowed.join(", ") },
      };
    }
    try {
      return await match.handler({ ...context, params: match.params });
    } catch (error) {
      if (error instanceof HttpError)
        return {
          kind: "json",
          status: error.spec.status,
          body: errorBody(error.spec),
        };
      log(
        `internal error on ${method} ${context.path}: ${error instanceof Error ? (error.stack ?? error.message) : String(error)}`,
      );
      return {
        kind: "json",
        status: 500,
        body: errorBody({
          errorCode: "INTERNAL_SERVER_ERROR",
          message: "Internal server error",
        }),
      };
    }
  }

  function send(
    res: ServerResponse,
    reply: Reply,
    headers: Record<string, string>,
  ): void {
    if (res.destroyed) return;
    if (reply.kind === "hold") {
      held.add(res);
      return;
    }
    writeReply(res, reply, headers);
  }

  const server: Server = createServer((req, res) => {
    handle(req, res).catch((error: unknown) => {
      log(
        `request failed: ${error instanceof Error ? error.message : String(error)}`,
      );
      if (!res.headersSent)
        writeReply(
          res,
          {
            kind: "json",
            status: 500,
            body: errorBody({
              errorCode: "INTERNAL_SERVER_ERROR",
              message: "Internal server error",
            }),
          },
          {},
        );
      else res.destroy();
    });
  });

  const detachLive = attachLiveSocket(server, live, { isLoopbackHost, log });

  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(options.port ?? 0, host, () => {
      server.off("error", reject);
      resolve();
    });
  });
  const address = server.address() as AddressInfo;
  let closed = false;
  let unreachableTimer: NodeJS.Timeout | null = null;
  function goUnreachable(forMs: number): void {
    if (closed || unreachableTimer) return;
    server.close();
    server.closeAllConnections();
    for (const res of held) res.destroy();
    held.clear();
    log(`unreachable for ${forMs} ms`);
    unreachableTimer = setTimeout(() => {
      unreachableTimer = null;
      if (closed) return;
      server.listen(address.port, host, () => log("reachable again"));
    }, forMs);
  }
  const hostPart =
    address.family === "IPv6" ? `[${address.address}]` : address.address;
  origin = `http://${hostPart}:${address.port}`;

  return {
    origin,
    apiBaseUrl: `${origin}${API_PREFIX}`,
    deps,
    requests,
    live,
    close: async () => {
      closed = true;
      detachLive();
      for (const timer of timers) clearTimeout(timer);
      timers.clear();
      if (unreachableTimer) {
        // Not listening: nothing is left open.
        clearTimeout(unreachableTimer);
        unreachableTimer = null;
        return;
      }
      for (const res of held) res.destroy();
      held.clear();
      await new Promise<void>((resolve) => {
        server.close(() => resolve());
        server.closeAllConnections();
      });
    },
  };
}
