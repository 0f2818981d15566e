// Helper for tests and the run command: start the stand-in service as a child process on a free
// loopback port, talk to its test control, and stop it by its PID.
import { spawn, type ChildProcess } from "node:child_process";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import type { GlobalFaults } from "./core/faults";
import { READY_PREFIX } from "./ready-line";

/** What a test may send: `serverError` also takes true (500) or false (off). */
export type FaultSwitches = Partial<Omit<GlobalFaults, "serverError">> & {
  serverError?: number | boolean | null;
};

/** A switch for one endpoint; see README.md ("Fault switches"). */
export interface FaultRuleInput {
  path: string;
  /** Acts only on calls whose request body holds this text. */
  bodyIncludes?: string;
  method?: string;
  status?: number;
  errorCode?: string;
  message?: string;
  details?: string;
  data?: Record<string, unknown>;
  body?: unknown;
  /** A body that is not JSON, answered as text/html. */
  text?: string;
  delayMs?: number;
  hang?: boolean;
  drop?: boolean;
  times?: number;
}

export interface SentCode {
  to: string;
  purpose: "login" | "signup";
  code: string;
  sentAt: string;
}

export interface RequestRecord {
  at: string;
  method: string;
  path: string;
  outcome: number | string;
  hadBearer: boolean;
  /** The user a validly signed bearer token names; null without one. */
  bearerUser: number | null;
  origin: string | null;
}

export type UserRecord = Record<string, unknown> & {
  id: number;
  email: string;
};

/** Error of a test-control call, with the status and the answer body. */
export interface StoredRecordingView {
  userId: number;
  record: Record<string, unknown> & { id: string; file_name: string };
  transcript: { segments: unknown[]; summary: unknown; action_items: unknown };
  audio: { key: string; sha256: string; size: number } | null;
  attachments: { fileName: string; sha256: string | null; size: number }[];
}

export class StandInControlError extends Error {
  constructor(
    readonly status: number,
    readonly body: unknown,
    message: string,
  ) {
    super(message);
    this.name = "StandInControlError";
  }
}

/** Talks to a running stand-in (its /__test control and its origin). */
export class StandInClient {
  constructor(readonly origin: string) {}

  get apiBaseUrl(): string {
    return `${this.origin}/api`;
  }

  async isUp(): Promise<boolean> {
    try {
      const res = await fetch(`${this.origin}/__test/health`, {
        signal: AbortSignal.timeout(1000),
      });
      return res.ok;
    } catch {
      return false;
    }
  }

  async waitUntilUp(timeoutMs = 15000): Promise<void> {
    const deadline = Date.now() + timeoutMs;
    while (!(await this.isUp())) {
      if (Date.now() > deadline)
        throw new Error(
          `stand-in at ${this.origin} did not answer within ${timeoutMs} ms`,
        );
      await delay(100);
    }
  }

  /** The last code e-mailed to an address (optionally for one purpose); rejects when none. */
  latestCode(email: string, purpose?: "login" | "signup"): Promise<SentCode> {
    const query = new URLSearchParams({ email });
    if (purpose) query.set("purpose", purpose);
    return this.call<SentCode>("GET", `/codes?${query}`);
  }

  /** Waits for a code sent at or after `since` (ms since the epoch; default: any). */
  async waitForCode(
    email: string,
    options: {
      purpose?: "login" | "signup";
      since?: number;
      timeoutMs?: number;
    } = {},
  ): Promise<string> {
    const deadline = Date.now() + (options.timeoutMs ?? 10000);
    for (;;) {
      try {
        const sent = await this.latestCode(email, options.purpose);
        if (
          options.since === undefined ||
          Date.parse(sent.sentAt) >= options.since
        )
          return sent.code;
      } catch (error) {
        if (!(error instanceof StandInControlError) || error.status !== 404)
          throw error;
      }
      if (Date.now() > deadline)
        throw new Error(`no code for ${email} arrived in time`);
      await delay(100);
    }
  }

  mailbox(): Promise<SentCode[]> {
    return this.call("GET", "/mailbox");
  }

  /** Merges global fault switches (every /api call). */
  setFaults(switches: FaultSwitches): Promise<unknown> {
    return this.call("POST", "/faults", switches);
  }

  /** Adds a switch for one endpoint and answers its id. */
  async addFaultRule(rule: FaultRuleInput): Promise<number> {
    const added = await this.call<{ id: number }>(
      "POST",
      "/faults/rules",
      rule,
    );
    return added.id;
  }

  removeFaultRule(id: number): Promise<unknown> {
    return this.call("DELETE", `/faults/rules/${id}`);
  }

  clearFaults(): Promise<unknown> {
    return this.call("DELETE", "/faults");
  }

  /** Back to the seeded start: accounts, codes, switches, request log; held calls are dropped. */
  reset(): Promise<unknown> {
    return this.call("POST", "/reset");
  }

  /** A session token for an existing account without the code flow (negative ttl = expired). */
  mintToken(
    email: string,
    ttlSeconds?: number,
  ): Promise<{ token: string; user: UserRecord }> {
    return this.call(
      "POST",
      "/tokens",
      ttlSeconds === undefined ? { email } : { email, ttlSeconds },
    );
  }

  createUser(
    fields: { email: string; name: string } & Record<string, unknown>,
  ): Promise<UserRecord> {
    return this.call("POST", "/users", fields);
  }

  user(email: string): Promise<{
    record: UserRecord;
    drives: { google: boolean; onedrive: boolean };
    recording_policy: unknown;
  }> {
    return this.call("GET", `/users/${encodeURIComponent(email)}`);
  }

  patchUser(email: string, changes: Record<string, unknown>): Promise<unknown> {
    return this.call("PATCH", `/users/${encodeURIComponent(email)}`, changes);
  }

  patchOrganisation(
    id: string,
    changes: Record<string, unknown>,
  ): Promise<unknown> {
    return this.call(
      "PATCH",
      `/organisations/${encodeURIComponent(id)}`,
      changes,
    );
  }

  /** Nobody listens on the port for `forMs` (connections are refused); state is kept. */
  async goUnreachable(forMs: number): Promise<void> {
    await this.call("POST", "/unreachable", { forMs });
    const deadline = Date.now() + 5000;
    while (await this.isUp()) {
      if (Date.now() > deadline) throw new Error("the stand-in kept answering");
      await delay(20);
    }
  }

  /** The recordings the service holds (of one account when given), with their audio's digest. */
  recordings(email?: string): Promise<StoredRecordingView[]> {
    const query = email ? `?email=${encodeURIComponent(email)}` : "";
    return this.call("GET", `/recordings${query}`);
  }

  /** Adds `count` recordings to the account (see library/seed.ts); answers their ids, newest first. */
  async seedRecordings(
    email: string,
    options: {
      count: number;
      prefix?: string;
      record?: Record<string, unknown>;
      transcript?: Record<string, unknown>;
    },
  ): Promise<string[]> {
    return (
      await this.call<{ ids: string[] }>("POST", "/recordings/seed", {
        email,
        ...options,
      })
    ).ids;
  }

  /** How the next refinement jobs end: "complete", "fail" (with `errorDetail`) or "never-ends". */
  setDiarizeMode(
    mode: "complete" | "fail" | "never-ends",
    errorDetail?: string,
  ): Promise<unknown> {
    return this.call("POST", "/diarize", { mode, errorDetail });
  }

  diarizeJobs(): Promise<
    {
      id: string;
      recordingId: string;
      status: string | null;
      acknowledged: boolean;
      uploadedBytes: number;
    }[]
  > {
    return this.call("GET", "/diarize/jobs");
  }

  /** The bytes of a stored object. */
  async object(key: string): Promise<Buffer> {
    const res = await fetch(
      `${this.origin}/__test/objects/${encodeURIComponent(key)}`,
    );
    if (!res.ok)
      throw new StandInControlError(res.status, null, `no object ${key}`);
    return Buffer.from(await res.arrayBuffer());
  }

  requests(): Promise<RequestRecord[]> {
    return this.call("GET", "/requests");
  }

  clearRequests(): Promise<unknown> {
    return this.call("DELETE", "/requests");
  }

  /** Merges the live socket's switches (refuse, neverOpen, dropAfterFrames, refusedLanguages, ...). */
  setLiveSwitches(switches: Record<string, unknown>): Promise<unknown> {
    return this.call("POST", "/live/switches", switches);
  }

  /** Every live connection attempt since the last reset, without the audio. */
  liveConnections(): Promise<LiveConnection[]> {
    return this.call("GET", "/live/connections");
  }

  /** One live connection with every audio byte it received (16-bit little-endian PCM). */
  async liveConnection(
    id: number,
  ): Promise<LiveConnection & { audio: Buffer }> {
    const found = await this.call<LiveConnection & { audio: string }>(
      "GET",
      `/live/connections/${id}`,
    );
    return { ...found, audio: Buffer.from(found.audio, "base64") };
  }

  /** Cuts every open live connection (no close frame); answers how many. */
  async dropLiveConnections(): Promise<number> {
    return (await this.call<{ dropped: number }>("POST", "/live/drop")).dropped;
  }

  liveSessions(): Promise<{ meetingId: string; userId: number; at: string }[]> {
    return this.call("GET", "/live/sessions");
  }

  discardedReports(): Promise<
    { durationSeconds: number; userId: number; at: string }[]
  > {
    return this.call("GET", "/live/discarded");
  }

  private async call<T>(
    method: string,
    path: string,
    body?: unknown,
  ): Promise<T> {
    const res = await fetch(`${this.origin}/__test${path}`, {
      method,
      headers: body === undefined ? {} : { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await res.text();
    let parsed: unknown = null;
    try {
      parsed = text === "" ? null : JSON.parse(text);
    } catch {
      parsed = text;
    }
    if (!res.ok) {
      const message = (parsed as { message?: unknown } | null)?.message;
      throw new StandInControlError(
        res.status,
        parsed,
        `stand-in ${method} ${path}: ${res.status} ${typeof message === "string" ? message : ""}`.trim(),
      );
    }
    return (parsed as { data: T }).data;
  }
}

/** What the stand-in recorded of one live connection (see live/connection-log.ts). */
export interface LiveConnection {
  id: number;
  query: Record<string, string>;
  scheme: string | null;
  protocolCount: number;
  keyCheck: "valid" | "expired" | "unknown" | "missing";
  outcome: "pending" | "held" | "refused" | "open" | "closed" | "dropped";
  refusal: Record<string, unknown> | null;
  openedAtMs: number | null;
  closedAtMs: number | null;
  closeCode: number | null;
  closeReason: string;
  closedBy: "client" | "server" | null;
  frameCount: number;
  audioBytes: number;
  frameSizes: number[];
  frames: { bytes: number; atMs: number }[];
  texts: { text: string; atMs: number }[];
  keepAlives: number;
  closeStreams: number;
  results: {
    is_final: boolean;
    start: number;
    duration: number;
    channel: { alternatives: { transcript: string }[] };
  }[];
}

export interface StartOptions {
  /** 0 or unset: a free port chosen by the system. */
  port?: number;
  /** Extra environment (TN_STANDIN_SIGNING_KEY, TN_STANDIN_CONTACT_URL, ...). */
  env?: Record<string, string>;
  /** Receives every log line of the stand-in (codes included). */
  onLog?: (line: string) => void;
  startTimeoutMs?: number;
}

/** A stand-in running as a child process. */
export class StandInProcess extends StandInClient {
  private constructor(
    origin: string,
    readonly pid: number,
    private readonly child: ChildProcess,
  ) {
    super(origin);
  }

  static async start(options: StartOptions = {}): Promise<StandInProcess> {
    const here = dirname(fileURLToPath(import.meta.url));
    const tsxLoader = join(
      dirname(createRequire(import.meta.url).resolve("tsx/package.json")),
      "dist",
      "loader.mjs",
    );
    const child = spawn(
      process.execPath,
      [
        "--import",
        pathToFileURL(tsxLoader).href,
        join(here, "server.ts"),
        "--port",
        String(options.port ?? 0),
      ],
      {
        stdio: ["ignore", "pipe", "pipe"],
        env: { ...process.env, ...(options.env ?? {}) },
      },
    );
    if (child.pid === undefined)
      throw new Error("could not start the stand-in service");
    const timeoutMs = options.startTimeoutMs ?? 20000;

    const origin = await new Promise<string>((resolve, reject) => {
      let stderr = "";
      let pending = "";
      const timer = setTimeout(() => {
        child.kill("SIGKILL");
        reject(
          new Error(`stand-in did not start within ${timeoutMs} ms: ${stderr}`),
        );
      }, timeoutMs);
      child.stdout!.setEncoding("utf8").on("data", (chunk: string) => {
        pending += chunk;
        let newline: number;
        while ((newline = pending.indexOf("\n")) >= 0) {
          const line = pending.slice(0, newline);
          pending = pending.slice(newline + 1);
          options.onLog?.(line);
          if (line.startsWith(READY_PREFIX)) {
            clearTimeout(timer);
            resolve(line.slice(READY_PREFIX.length).split(" ")[0]!);
          }
        }
      });
      child.stderr!.setEncoding("utf8").on("data", (chunk: string) => {
        stderr += chunk;
        options.onLog?.(chunk.trimEnd());
      });
      child.once("exit", (code) => {
        clearTimeout(timer);
        reject(
          new Error(
            `stand-in exited with ${code} before it was ready: ${stderr.trim()}`,
          ),
        );
      });
    });
    const proc = new StandInProcess(origin, child.pid, child);
    await proc.waitUntilUp(timeoutMs);
    return proc;
  }

  /** Stops the child by its PID (SIGTERM, then SIGKILL after `graceMs`). */
  async stop(graceMs = 5000): Promise<void> {
    if (this.child.exitCode !== null || this.child.signalCode !== null) return;
    const exited = new Promise<void>((resolve) =>
      this.child.once("exit", () => resolve()),
    );
    await stopByPid(this.pid, graceMs, exited);
  }
}

/** Stops a stand-in started elsewhere (e.g. by the run command) by its PID. */
export async function stopByPid(
  pid: number,
  graceMs = 5000,
  exited?: Promise<void>,
): Promise<void> {
  if (!signal(pid, "SIGTERM")) return;
  const gone = exited ?? waitForExit(pid);
  const timedOut = await Promise.race([
    gone.then(() => false),
    delay(graceMs).then(() => true),
  ]);
  if (timedOut) {
    signal(pid, "SIGKILL");
    await Promise.race([gone, delay(graceMs)]);
  }
}

function signal(pid: number, name: NodeJS.Signals | 0): boolean {
  try {
    process.kill(pid, name);
    return true;
  } catch {
    return false;
  }
}

async function waitForExit(pid: number): Promise<void> {
  while (signal(pid, 0)) await delay(50);
}

function delay(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}
