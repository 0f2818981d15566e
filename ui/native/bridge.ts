// The page end of the shell's native-to-page delivery. The shell injects `window.__TN_IPC__` at
// document start (window label, a queue of deliveries made before this module loaded); this
// module installs the handler that routes channel messages and events.

export type Delivery =
  | { kind: "channel"; id: number; json: unknown }
  | { kind: "channel-bytes"; id: number; base64: string }
  | { kind: "event"; event: string; payload: unknown; source: string };

/** Why the web process ended under this window's previous page, and how often it has so far. */
export interface WebProcessEnded {
  reason: "crashed" | "exceeded-memory-limit" | "terminated-by-api" | "unknown";
  count: number;
}

interface InjectedIpc {
  label: string;
  testMode?: boolean;
  webProcessEnded?: WebProcessEnded | null;
  queue?: Delivery[];
  handler?: (d: Delivery) => void;
}

declare global {
  interface Window {
    __TN_IPC__?: InjectedIpc;
  }
}

type Sink = (d: Delivery) => void;
const sinks = new Set<Sink>();

export function injected(): InjectedIpc {
  if (!window.__TN_IPC__) window.__TN_IPC__ = { label: "main", queue: [] };
  return window.__TN_IPC__;
}

/**
 * Set when this page was loaded because the web process of the window's previous page ended (a
 * crash, the system's memory limit); null on a normal start. Everything that lived only in the
 * previous page is gone: a recording running there lost its audio and its live transcript, and the
 * native system-audio capture it had started was left running without a listener. A recorder must
 * therefore read this at its start and, when set, stop the system-audio capture and tell the user
 * that the recording was interrupted (the main window already shows a notice); to lose less, it
 * should also keep what it captures somewhere that outlives the page and offer it here.
 */
export function webProcessEnded(): WebProcessEnded | null {
  return injected().webProcessEnded ?? null;
}

/** Starts routing the shell's deliveries (called once at page start; later calls do nothing). */
export function installBridge(): void {
  const ipc = injected();
  if (ipc.handler) return;
  ipc.handler = (d: Delivery) => {
    for (const sink of sinks) sink(d);
  };
  const pending = ipc.queue ?? [];
  ipc.queue = [];
  for (const d of pending) ipc.handler(d);
}

export function addDeliverySink(sink: Sink): () => void {
  sinks.add(sink);
  installBridge();
  return () => sinks.delete(sink);
}

/** Delivers as the shell would; used by tests that run without the shell. */
export function deliverForTest(d: Delivery): void {
  installBridge();
  injected().handler?.(d);
}

export function decodeBase64(base64: string): Uint8Array {
  const text = atob(base64);
  const out = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) out[i] = text.charCodeAt(i);
  return out;
}
