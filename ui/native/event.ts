import { addDeliverySink, type Delivery } from "./bridge";
import { invoke } from "./invoke";

export interface Event<T> {
  event: string;
  payload: T;
  /** Label of the window whose page emitted the event ("native" for the shell's own). */
  source: string;
}

export type EventCallback<T> = (event: Event<T>) => void;
export type UnlistenFn = () => void;

const listeners = new Map<string, Set<EventCallback<unknown>>>();
let sinkInstalled = false;

function route(d: Delivery): void {
  if (d.kind !== "event") return;
  for (const cb of [...(listeners.get(d.event) ?? [])]) {
    cb({ event: d.event, payload: d.payload, source: d.source });
  }
}

export async function listen<T>(
  event: string,
  callback: EventCallback<T>,
): Promise<UnlistenFn> {
  if (!sinkInstalled) {
    addDeliverySink(route);
    sinkInstalled = true;
  }
  await invoke("plugin:event|listen", { event });
  const set = listeners.get(event) ?? new Set();
  set.add(callback as EventCallback<unknown>);
  listeners.set(event, set);
  return () => {
    set.delete(callback as EventCallback<unknown>);
    if (set.size === 0) {
      listeners.delete(event);
      void invoke("plugin:event|unlisten", { event }).catch(() => undefined);
    }
  };
}

export async function emit(event: string, payload?: unknown): Promise<void> {
  await invoke("plugin:event|emit", { event, payload: payload ?? null });
}

export async function emitTo(
  target: string,
  event: string,
  payload?: unknown,
): Promise<void> {
  await invoke("plugin:event|emit_to", {
    target,
    event,
    payload: payload ?? null,
  });
}
