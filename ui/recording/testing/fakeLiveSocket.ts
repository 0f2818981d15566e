// A scriptable stand-in for the browser's WebSocket in unit tests; the end-to-end tests use the
// stand-in service's real socket.

type Handler<E> = ((event: E) => void) | null;

export class FakeLiveSocket extends EventTarget {
  static created: FakeLiveSocket[] = [];
  readyState = 0;
  binaryType = "blob";
  readonly sent: (string | Uint8Array)[] = [];
  closedByPage = 0;
  onopen: Handler<Event> = null;
  onmessage: Handler<MessageEvent> = null;
  onerror: Handler<Event> = null;
  onclose: Handler<CloseEvent> = null;

  constructor(
    readonly url: string,
    readonly protocols: string[],
  ) {
    super();
    FakeLiveSocket.created.push(this);
  }

  send(data: string | ArrayBufferView): void {
    this.sent.push(
      typeof data === "string"
        ? data
        : new Uint8Array(
            data.buffer.slice(
              data.byteOffset,
              data.byteOffset + data.byteLength,
            ),
          ),
    );
  }

  close(): void {
    this.closedByPage++;
    if (this.readyState !== 3) this.readyState = 2;
  }

  open(): void {
    this.readyState = 1;
    this.onopen?.(new Event("open"));
  }

  fail(): void {
    this.onerror?.(new Event("error"));
  }

  serverClose(code: number, reason = ""): void {
    this.readyState = 3;
    const event = Object.assign(new Event("close"), {
      code,
      reason,
    }) as CloseEvent;
    this.onclose?.(event);
    this.dispatchEvent(event);
  }

  result(fields: Record<string, unknown>, transcript: string): void {
    this.onmessage?.(
      new MessageEvent("message", {
        data: JSON.stringify({
          channel: { alternatives: [{ transcript }] },
          ...fields,
        }),
      }),
    );
  }

  texts(): string[] {
    return this.sent.filter((d): d is string => typeof d === "string");
  }

  frames(): Uint8Array[] {
    return this.sent.filter((d): d is Uint8Array => typeof d !== "string");
  }

  static factory = (url: string, protocols: string[]): WebSocket =>
    new FakeLiveSocket(url, protocols) as unknown as WebSocket;

  static last(): FakeLiveSocket {
    return FakeLiveSocket.created[FakeLiveSocket.created.length - 1];
  }
}
