// A shell for tests of the saving path: an in-memory file system and path service, HTTP through
// the shell's fetch reaching a real in-process stand-in service, and the settings store of the
// fake shell. The modules under test must be imported (dynamically) after `startSavingTestBed`,
// because the service address is fixed when the pages' configuration loads.
import { vi } from "vitest";
import { startStandIn, type StandIn } from "../../../tests/service/app";
import { StandInClient } from "../../../tests/service/client";
import {
  currentTransport,
  setTransport,
  type IpcAnswer,
} from "../../native/transport";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";

export const TEST_HOME = "/home/tester";
export const TEST_DOWNLOADS = `${TEST_HOME}/Downloads`;
const JSDOM_ORIGIN = "http://localhost:3000";

export class MemoryFs {
  readonly files = new Map<string, Uint8Array>();
  readonly dirs = new Set<string>(["/", TEST_HOME, TEST_DOWNLOADS]);
  /** Operations ("write_file", "read_file", "rename", …) that fail, optionally only for paths containing a text. */
  readonly failing: { op: string; pathPart?: string; error: string }[] = [];
  /** Every file operation with its path, in order. */
  readonly calls: { op: string; path: string }[] = [];

  text(path: string): string {
    const bytes = this.files.get(path);
    if (!bytes) throw new Error(`no file ${path}`);
    return new TextDecoder().decode(bytes);
  }
}

interface PendingRequest {
  method: string;
  url: string;
  headers: [string, string][];
  body: Uint8Array | null;
  response?: Response;
}

/** A shell operation held until the test lets it go. */
export interface HeldCall {
  /** Resolves once the operation has arrived (and waits). */
  reached: Promise<void>;
  release(): void;
}

export interface SavingTestBed {
  shell: FakeShell;
  /**
   * Holds the next call of `op` ("store|save", "fs|read_text_file", "http|fetch_send", …) whose
   * path or address contains `part`, until released.
   */
  hold(op: string, part?: string): HeldCall;
  /**
   * Holds the service client's answer (a success or a failure) to the next call whose address
   * contains `part`, until released: the call has gone out and been answered.
   */
  holdAnswer(part: string): Promise<HeldCall>;
  fs: MemoryFs;
  standIn: StandIn;
  control: StandInClient;
  /** Every request that went out through the shell's fetch, with its body. */
  shellRequests: {
    method: string;
    url: string;
    headers: [string, string][];
    body: Uint8Array | null;
  }[];
  /**
   * Forgets what earlier tests left: the stand-in's data, the shell's settings, every file,
   * failure rule and recorded call or request.
   */
  reset(): Promise<void>;
  /** Signs `email` (a seeded account) in: a fresh token for it in the auth store. */
  signIn(email: string): Promise<void>;
  /** Resolves once a sign-out (a 401 starts one) has ended the session. */
  signedOut(): Promise<void>;
  /** The outcome of every call to the service's `path` (below /api) so far, in order. */
  outcomesOf(path: string): Promise<(number | string)[]>;
  close(): Promise<void>;
}

function parentOf(path: string): string {
  const cut = path.lastIndexOf("/");
  return cut <= 0 ? "/" : path.slice(0, cut);
}

function argsFromHeader(
  headers: Record<string, string>,
): Record<string, unknown> {
  const raw = headers["x-tn-args"];
  return raw
    ? (JSON.parse(decodeURIComponent(raw)) as Record<string, unknown>)
    : {};
}

export async function startSavingTestBed(): Promise<SavingTestBed> {
  const standIn = await startStandIn({ corsOrigins: [JSDOM_ORIGIN] });
  vi.stubEnv("TN_API_BASE_URL", standIn.apiBaseUrl);
  const shell = installFakeShell();
  const fallback = currentTransport();
  const fs = new MemoryFs();
  const requests = new Map<number, PendingRequest>();
  const shellRequests: SavingTestBed["shellRequests"] = [];
  let nextRid = 1;

  const failure = (op: string, path: unknown): string | null => {
    const rule = fs.failing.find(
      (f) => f.op === op && (!f.pathPart || String(path).includes(f.pathPart)),
    );
    return rule ? rule.error : null;
  };

  async function handle(
    op: string,
    args: Record<string, unknown>,
    bytes: Uint8Array | null,
  ): Promise<unknown> {
    const path = String(args.path ?? "");
    if (op.startsWith("fs|"))
      fs.calls.push({ op, path: String(args.path ?? args.oldPath ?? "") });
    const failed = failure(op, args.path ?? args.oldPath);
    if (failed) throw new Error(failed);
    switch (op) {
      case "path|resolve_directory":
        if (args.directory === "Download") return TEST_DOWNLOADS;
        if (args.directory === "Home") return TEST_HOME;
        throw new Error(`no directory ${String(args.directory)}`);
      case "path|join":
        return (args.paths as string[]).join("/").replace(/\/+/g, "/");
      case "fs|exists":
        return fs.files.has(path) || fs.dirs.has(path);
      case "fs|mkdir": {
        let at = path;
        const made: string[] = [];
        while (!fs.dirs.has(at)) {
          made.push(at);
          at = parentOf(at);
        }
        for (const dir of made) fs.dirs.add(dir);
        return null;
      }
      case "fs|write_file":
      case "fs|write_text_file":
        if (!fs.dirs.has(parentOf(path)))
          throw new Error(`No such file or directory: ${path}`);
        {
          const written = new Uint8Array(bytes ?? []);
          const before = (args.options as { append?: boolean } | undefined)
            ?.append
            ? fs.files.get(path)
            : undefined;
          const whole = new Uint8Array((before?.length ?? 0) + written.length);
          if (before) whole.set(before);
          whole.set(written, before?.length ?? 0);
          fs.files.set(path, whole);
        }
        return null;
      case "fs|read_file":
      case "fs|read_text_file": {
        const data = fs.files.get(path);
        if (!data) throw new Error(`No such file or directory: ${path}`);
        return op === "fs|read_file" ? data : new TextDecoder().decode(data);
      }
      case "fs|rename": {
        const data = fs.files.get(String(args.oldPath));
        if (!data) throw new Error(`No such file: ${String(args.oldPath)}`);
        fs.files.delete(String(args.oldPath));
        fs.files.set(String(args.newPath), data);
        return null;
      }
      case "fs|sync_dir":
        if (!fs.dirs.has(path)) throw new Error(`No such directory: ${path}`);
        return null;
      case "fs|remove":
        if (!fs.files.delete(path) && !fs.dirs.delete(path))
          throw new Error(`No such file: ${path}`);
        return null;
      case "http|fetch": {
        const config = args.clientConfig as {
          method: string;
          url: string;
          headers: [string, string][];
        };
        const rid = nextRid++;
        requests.set(rid, { ...config, body: bytes });
        shellRequests.push({ ...config, body: bytes });
        return rid;
      }
      case "http|fetch_send": {
        const request = requests.get(Number(args.rid))!;
        const response = await fetch(request.url, {
          method: request.method,
          headers: request.headers,
          body: request.body as Uint8Array<ArrayBuffer> | null,
        });
        request.response = response;
        return {
          status: response.status,
          statusText: response.statusText,
          url: response.url,
          headers: [...response.headers.entries()],
          rid: Number(args.rid),
        };
      }
      case "http|fetch_read_body": {
        const request = requests.get(Number(args.rid))!;
        requests.delete(Number(args.rid));
        return new Uint8Array(await request.response!.arrayBuffer());
      }
      default:
        return undefined;
    }
  }

  const holds: {
    op: string;
    part?: string;
    arrive: () => void;
    gate: Promise<void>;
  }[] = [];
  function hold(op: string, part?: string): HeldCall {
    let arrive!: () => void;
    let release!: () => void;
    const reached = new Promise<void>((resolve) => (arrive = resolve));
    const gate = new Promise<void>((resolve) => (release = resolve));
    holds.push({ op, part, arrive, gate });
    return { reached, release };
  }
  async function waitIfHeld(
    op: string,
    args: Record<string, unknown>,
  ): Promise<void> {
    const target =
      op === "http|fetch_send"
        ? (requests.get(Number(args.rid))?.url ?? "")
        : String(args.path ?? args.oldPath ?? args.key ?? "");
    const at = holds.findIndex(
      (h) => h.op === op && (!h.part || target.includes(h.part)),
    );
    if (at === -1) return;
    const [held] = holds.splice(at, 1);
    held!.arrive();
    await held!.gate;
  }

  const restoreTransport = setTransport(
    async (name, body, headers): Promise<IpcAnswer> => {
      const op = name.replace(/^plugin:/, "");
      await waitIfHeld(
        op,
        body.kind === "json"
          ? ((body.value ?? {}) as Record<string, unknown>)
          : argsFromHeader(headers),
      );
      if (!/^(fs|path|http)\|/.test(op)) return fallback(name, body, headers);
      const args =
        body.kind === "json"
          ? ((body.value ?? {}) as Record<string, unknown>)
          : argsFromHeader(headers);
      try {
        const value = await handle(
          op,
          args,
          body.kind === "bytes" ? body.value : null,
        );
        return { ok: true, value: value === undefined ? null : value };
      } catch (error) {
        return {
          ok: false,
          error: error instanceof Error ? error.message : String(error),
        };
      }
    },
  );

  const control = new StandInClient(standIn.origin);
  return {
    shell,
    fs,
    standIn,
    control,
    shellRequests,
    hold,
    async holdAnswer(part) {
      const { apiClient } = await import("../../session/api/apiClient");
      const { default: axios } = await import("axios");
      let arrive!: () => void;
      let release!: () => void;
      const reached = new Promise<void>((resolve) => (arrive = resolve));
      const gate = new Promise<void>((resolve) => (release = resolve));
      // Wraps the transport, so the answer waits before any of the client's own answer hooks.
      const original = apiClient.defaults.adapter;
      const send = axios.getAdapter(original);
      const wait = async (url: string | undefined) => {
        if (!url?.includes(part)) return;
        apiClient.defaults.adapter = original;
        arrive();
        await gate;
      };
      apiClient.defaults.adapter = async (config) => {
        try {
          const answer = await send(config);
          await wait(config.url);
          return answer;
        } catch (error) {
          await wait(config.url);
          throw error;
        }
      };
      return { reached, release };
    },
    async reset() {
      await control.reset();
      shell.settings.clear();
      fs.files.clear();
      fs.failing.length = 0;
      fs.calls.length = 0;
      shell.calls.length = 0;
      shellRequests.length = 0;
    },
    async signIn(email) {
      const { useAuthStore } = await import("../../session/auth/authStore");
      const { token, user } = await control.mintToken(email);
      useAuthStore.setState({ token, user, hydrated: true });
    },
    async signedOut() {
      const { useAuthStore } = await import("../../session/auth/authStore");
      await vi.waitFor(() => {
        const { token, signingOut } = useAuthStore.getState();
        if (token !== null || signingOut) throw new Error("still signed in");
      });
    },
    async outcomesOf(path) {
      return (await control.requests())
        .filter((r) => r.path === `/api${path}`)
        .map((r) => r.outcome);
    },
    async close() {
      restoreTransport();
      shell.restore();
      vi.unstubAllEnvs();
      await standIn.close();
    },
  };
}
