// An in-memory stand-in for the shell's services, installed as the IPC transport in unit tests.
import { setTransport, type IpcBody } from "../transport";

export interface FakeCall {
  name: string;
  args: unknown;
  headers: Record<string, string>;
}

export interface FakeShell {
  settings: Map<string, unknown>;
  credential: { value: string | null };
  calls: FakeCall[];
  /** Operation names ("store|set", "credential-store|get", …) that fail with the given text. */
  failing: Map<string, string>;
  /** Answers for operations the fake does not model; any other operation rejects. */
  answers: Map<string, (args: Record<string, unknown>) => unknown>;
  /** Called with every operation before it is answered (after it is recorded). */
  onCall: ((op: string, args: Record<string, unknown>) => void) | null;
  /**
   * Parks every later call of an operation (a slow keyring, a busy disk) until the returned
   * function is called; the modelled effect lands only then, as the native side's would.
   */
  hold(op: string): () => void;
  callsTo(name: string): FakeCall[];
  restore(): void;
}

export function installFakeShell(): FakeShell {
  const held = new Map<string, Promise<void>>();
  const shell: FakeShell = {
    settings: new Map(),
    credential: { value: null },
    calls: [],
    failing: new Map(),
    answers: new Map(),
    onCall: null,
    hold: (op) => {
      let release: () => void = () => undefined;
      held.set(
        op,
        new Promise<void>((resolve) => {
          release = resolve;
        }),
      );
      return () => {
        held.delete(op);
        release();
      };
    },
    callsTo: (name) => shell.calls.filter((c) => c.name === name),
    restore: () => undefined,
  };

  function handle(op: string, args: Record<string, unknown>): unknown {
    // A test's own answer wins over the modelled one.
    const given = shell.answers.get(op);
    if (given) return given(args);
    const key = String(args.key ?? "");
    switch (op) {
      case "store|load":
      case "store|save":
        return null;
      case "store|get":
        return shell.settings.has(key)
          ? [shell.settings.get(key), true]
          : [null, false];
      case "store|set":
        shell.settings.set(key, args.value);
        return null;
      case "store|delete":
        return shell.settings.delete(key);
      case "store|has":
        return shell.settings.has(key);
      case "credential-store|get":
        return shell.credential.value;
      case "credential-store|set":
        shell.credential.value = String(args.value);
        return null;
      case "credential-store|delete":
        shell.credential.value = null;
        return null;
      // Requests the native side answers with null once it has taken them.
      case "opener|open_url":
      case "event|listen":
      case "event|unlisten":
      case "event|emit":
      case "event|emit_to":
        return null;
      default: {
        const answer = shell.answers.get(op);
        if (answer) return answer(args);
        throw new Error(`the fake shell does not model ${op}`);
      }
    }
  }

  shell.restore = setTransport(
    async (name: string, body: IpcBody, headers: Record<string, string>) => {
      const args =
        body.kind === "json"
          ? ((body.value ?? {}) as Record<string, unknown>)
          : { bytes: body.value };
      shell.calls.push({ name, args, headers });
      const op = name.replace(/^plugin:/, "");
      shell.onCall?.(op, args);
      const parked = held.get(op);
      if (parked) await parked;
      const failure = shell.failing.get(op);
      if (failure !== undefined) return { ok: false, error: failure };
      try {
        return { ok: true, value: handle(op, args) };
      } catch (error) {
        return { ok: false, error: String(error) };
      }
    },
  );
  return shell;
}
