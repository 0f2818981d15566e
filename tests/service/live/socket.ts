// The live-transcription socket: a WebSocket endpoint on the stand-in's HTTP server that speaks
// the streaming protocol as the pages use it.
import type { IncomingMessage, Server } from "node:http";
import type { Duplex } from "node:stream";
import { WebSocketServer, type RawData, type WebSocket } from "ws";
import type { JsonObject } from "../core/http";
import { StretchDetector, type LiveResult } from "./analysis";
import type { ConnectionRecord } from "./connection-log";
import type { LiveLink, LiveService } from "./service";

export const LIVE_PATH = "/v1/listen";
/** Close code and reasons of a key the stand-in did not issue or that has expired. */
export const KEY_REFUSAL_CODE = 1008;
export const KEY_REFUSAL_REASONS = {
  unknown: "Invalid credentials",
  expired: "Credentials expired",
} as const;

const STATUS_TEXT: Record<number, string> = {
  400: "Bad Request",
  401: "Unauthorized",
  403: "Forbidden",
  404: "Not Found",
  421: "Misdirected Request",
  429: "Too Many Requests",
  500: "Internal Server Error",
  503: "Service Unavailable",
};

function refuseHttp(
  socket: Duplex,
  status: number,
  errCode: string,
  message: string,
): void {
  const body = JSON.stringify({ err_code: errCode, err_msg: message });
  socket.end(
    `HTTP/1.1 ${status} ${STATUS_TEXT[status] ?? "Error"}\r\n` +
      "Content-Type: application/json\r\n" +
      `Content-Length: ${Buffer.byteLength(body)}\r\n` +
      "Connection: close\r\n\r\n" +
      body,
  );
}

function offeredProtocols(req: IncomingMessage): string[] {
  const header = req.headers["sec-websocket-protocol"];
  if (typeof header !== "string") return [];
  return header
    .split(",")
    .map((p) => p.trim())
    .filter((p) => p !== "");
}

function resultMessage(r: LiveResult): JsonObject {
  return {
    type: "Results",
    channel_index: [0, 1],
    start: r.start,
    duration: r.duration,
    is_final: r.isFinal,
    speech_final: r.isFinal,
    channel: { alternatives: [{ transcript: r.transcript, confidence: 0.99 }] },
  };
}

export interface LiveSocketOptions {
  isLoopbackHost(host: string | undefined): boolean;
  log(line: string): void;
}

/** Answers WebSocket upgrades on LIVE_PATH; other upgrade paths get 404. */
export function attachLiveSocket(
  server: Server,
  live: LiveService,
  options: LiveSocketOptions,
): () => void {
  const wss = new WebSocketServer({
    noServer: true,
    handleProtocols: (protocols) =>
      protocols.has("bearer") ? "bearer" : false,
  });

  server.on("upgrade", (req: IncomingMessage, socket: Duplex, head: Buffer) => {
    socket.on("error", () => undefined);
    const url = new URL(req.url ?? "/", "http://stand-in.invalid");
    if (!options.isLoopbackHost(req.headers.host))
      return refuseHttp(socket, 421, "MISDIRECTED", "Unknown host");
    if (url.pathname !== LIVE_PATH)
      return refuseHttp(socket, 404, "NOT_FOUND", "No socket here");
    const protocols = offeredProtocols(req);
    const record = live.newConnection(
      url.pathname,
      url.searchParams,
      protocols,
    );
    options.log(
      `live connection ${record.id} (language=${url.searchParams.get("language") ?? "-"})`,
    );
    const switches = live.switches;

    const refuse = (status: number, errCode: string, message: string): void => {
      record.outcome = "refused";
      record.refusal = { status, err_code: errCode, reason: message };
      refuseHttp(socket, status, errCode, message);
    };

    if (switches.neverOpen) {
      record.outcome = "held";
      live.held.add(socket);
      socket.on("close", () => live.held.delete(socket));
      return;
    }
    if (protocols.length !== 2 || protocols[0] !== "bearer") {
      return refuse(
        401,
        "INVALID_AUTH",
        "Expected the subprotocols bearer and a key",
      );
    }
    const check = live.keys.check(protocols[1]!);
    record.keyCheck = check;
    const language = url.searchParams.get("language") ?? "";
    if (switches.refuse && "status" in switches.refuse) {
      return refuse(switches.refuse.status, "REFUSED", switches.refuse.reason);
    }
    if (switches.refusedLanguages.includes(language)) {
      return refuse(
        400,
        "UNSUPPORTED_LANGUAGE",
        `No model for the language ${language}`,
      );
    }
    wss.handleUpgrade(req, socket, head, (ws) => {
      record.openedAt = live.now();
      if (check !== "valid") {
        closeAtOnce(ws, record, KEY_REFUSAL_CODE, KEY_REFUSAL_REASONS[check]);
        return;
      }
      if (switches.refuse && "code" in switches.refuse) {
        closeAtOnce(ws, record, switches.refuse.code, switches.refuse.reason);
        return;
      }
      serve(ws, record);
    });
  });

  function closeAtOnce(
    ws: WebSocket,
    record: ConnectionRecord,
    code: number,
    reason: string,
  ): void {
    record.outcome = "refused";
    record.refusal = { code, reason };
    record.closedBy = "server";
    ws.on("close", (c: number, r: Buffer) => finish(record, c, r.toString()));
    ws.close(code, reason);
  }

  function finish(
    record: ConnectionRecord,
    code: number,
    reason: string,
  ): void {
    if (record.closedAt !== null) return;
    record.closedAt = live.now();
    record.closeCode = code;
    record.closeReason = reason;
    if (record.outcome === "open") record.outcome = "closed";
    record.closedBy ??= "client";
  }

  function serve(ws: WebSocket, record: ConnectionRecord): void {
    record.outcome = "open";
    const detector = new StretchDetector();
    const dropAfter = live.switches.dropAfterFrames;
    const idleMs = live.switches.idleTimeoutMs;
    let idleTimer: NodeJS.Timeout | null = null;
    let closing = false;
    const link: LiveLink = {
      record,
      drop: () => {
        record.outcome = "dropped";
        record.closedBy = "server";
        ws.terminate();
      },
    };
    live.open.add(link);

    const send = (results: LiveResult[]): void => {
      for (const r of results) {
        const message = resultMessage(r);
        record.results.push(message);
        if (ws.readyState === ws.OPEN) ws.send(JSON.stringify(message));
      }
    };
    const armIdle = (): void => {
      if (idleTimer) clearTimeout(idleTimer);
      if (idleMs <= 0) return;
      idleTimer = setTimeout(() => {
        record.closedBy = "server";
        ws.close(1011, "No audio or KeepAlive received within the time-out");
      }, idleMs);
    };
    armIdle();

    ws.on("message", (data: RawData, isBinary: boolean) => {
      if (closing || record.outcome !== "open") return;
      const bytes = Array.isArray(data)
        ? Buffer.concat(data)
        : Buffer.from(data as ArrayBuffer);
      const now = live.now();
      armIdle();
      if (isBinary) {
        record.addFrame(bytes, now);
        send(detector.push(bytes));
        if (dropAfter !== null && record.frames.length >= dropAfter)
          link.drop();
        return;
      }
      const text = bytes.toString("utf8");
      record.texts.push({ text, atMs: record.since(now) });
      let type: unknown;
      try {
        type = (JSON.parse(text) as { type?: unknown }).type;
      } catch {
        type = undefined;
      }
      if (type === "KeepAlive") record.keepAlives++;
      if (type === "CloseStream") {
        record.closeStreams++;
        closing = true;
        send(detector.flush());
        ws.send(
          JSON.stringify({
            type: "Metadata",
            duration: record.audioData().length / 2 / 16000,
          }),
        );
        record.closedBy = "server";
        ws.close(1000);
      }
    });
    ws.on("close", (code: number, reason: Buffer) => {
      if (idleTimer) clearTimeout(idleTimer);
      live.open.delete(link);
      finish(record, code, reason.toString());
    });
    ws.on("error", () => undefined);
  }

  return () => {
    live.dropAll();
    live.releaseHeld();
    wss.close();
  };
}
