import { addDeliverySink, decodeBase64, type Delivery } from "./bridge";

let nextId = 1;
const open = new Map<number, Channel<unknown>>();
let sinkInstalled = false;

function route(d: Delivery): void {
  if (d.kind === "event") return;
  const channel = open.get(d.id);
  if (!channel) return;
  const message = d.kind === "channel" ? d.json : decodeBase64(d.base64);
  channel.onmessage(message);
}

/** A stream of messages from native code to this page, passed as a command argument. */
export class Channel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void = () => {};

  constructor(onmessage?: (message: T) => void) {
    if (!sinkInstalled) {
      addDeliverySink(route);
      sinkInstalled = true;
    }
    this.id = nextId++;
    if (onmessage) this.onmessage = onmessage;
    open.set(this.id, this as Channel<unknown>);
  }

  /** Stops delivery to this channel on the page side. */
  close(): void {
    open.delete(this.id);
  }

  toJSON(): { __tnChannel: number } {
    return { __tnChannel: this.id };
  }
}
