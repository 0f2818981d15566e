// The page's worklet module loaded as the audio thread loads it, joined to the page by a port pair
// that hands messages over as real ports do: copied (transferred buffers are detached from the
// sender) and delivered later, in order. Tests drive `process` as the audio thread would.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { WORKLET_NAME } from "../capture/constants";

interface Processor {
  process(inputs: Float32Array[][]): boolean;
}

type Listener = ((event: MessageEvent) => void) | null;

/** One end of the pair; its messages reach the other end's `onmessage` after a microtask. */
export class FakePort {
  onmessage: Listener = null;
  peer: FakePort | null = null;
  /** Every message this end posted, as the other end receives it. */
  readonly posted: unknown[] = [];
  /** While true, nothing posted here reaches the other end (a closed or stalled audio thread). */
  silent = false;

  private held: unknown[] | null = null;

  postMessage(message: unknown, transfer: Transferable[] = []): void {
    const data: unknown = structuredClone(message, { transfer });
    this.posted.push(data);
    if (this.silent) return;
    if (this.held) this.held.push(data);
    else this.deliver(data);
  }

  /** Keeps what is posted from now on from the other end (a busy page or a stalled thread). */
  hold(): void {
    this.held ??= [];
  }

  /** Hands over what was held, in order, and delivers as usual from then on. */
  release(): void {
    const held = this.held ?? [];
    this.held = null;
    for (const data of held) this.deliver(data);
  }

  private deliver(data: unknown): void {
    queueMicrotask(() =>
      this.peer?.onmessage?.({ data } as unknown as MessageEvent),
    );
  }
}

export interface LoadedWorklet {
  processor: Processor;
  /** The worklet's own port. */
  workletPort: FakePort;
  /** The node's port, as the page holds it. */
  nodePort: FakePort;
}

export function loadWorklet(): LoadedWorklet {
  const source = readFileSync(
    resolve(import.meta.dirname, "../../public/pcm-worklet-processor.js"),
    "utf8",
  );
  const workletPort = new FakePort();
  const nodePort = new FakePort();
  workletPort.peer = nodePort;
  nodePort.peer = workletPort;
  class AudioWorkletProcessor {
    readonly port = workletPort;
  }
  const registered = new Map<string, new () => Processor>();
  new Function("AudioWorkletProcessor", "registerProcessor", source)(
    AudioWorkletProcessor,
    (name: string, ctor: new () => Processor) => registered.set(name, ctor),
  );
  const Ctor = registered.get(WORKLET_NAME);
  if (!Ctor) throw new Error("the worklet registered no processor");
  return { processor: new Ctor(), workletPort, nodePort };
}

/** A repeatable signal: every sample distinct, so a lost, doubled or moved sample shows. */
export function signal(length: number, from = 0): Float32Array {
  const out = new Float32Array(length);
  for (let i = 0; i < length; i++)
    out[i] = (((from + i) * 7919) % 65521) / 65521 - 0.5;
  return out;
}

/**
 * Feeds `input` to the processor in quanta of `size` samples, as the audio thread does: each
 * quantum's buffer is reused (overwritten) once `process` returns.
 */
export function feed(
  processor: Processor,
  input: Float32Array,
  size = 128,
): void {
  for (let at = 0; at < input.length; at += size) {
    const quantum = input.slice(at, Math.min(at + size, input.length));
    if (!processor.process([[quantum]]))
      throw new Error("the worklet asked to be dropped");
    quantum.fill(9);
  }
}

/** Resolves once every message already posted (and every answer to it) has been delivered. */
export function delivered(): Promise<void> {
  return new Promise((resolve) => setImmediate(resolve));
}
