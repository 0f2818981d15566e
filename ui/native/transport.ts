// The only place that knows how a call reaches native code: a same-origin POST to
// app://localhost/ipc/<name>, with the arguments as JSON or the raw bytes as the body.

export type IpcBody =
  { kind: "json"; value: unknown } | { kind: "bytes"; value: Uint8Array };

export type IpcAnswer =
  { ok: true; value: unknown } | { ok: false; error: string };

export type IpcTransport = (
  name: string,
  body: IpcBody,
  headers: Record<string, string>,
) => Promise<IpcAnswer>;

const IPC_BASE = "app://localhost/ipc/";

export const fetchTransport: IpcTransport = async (name, body, headers) => {
  const init: RequestInit = { method: "POST", headers: { ...headers } };
  const h = init.headers as Record<string, string>;
  if (body.kind === "bytes") {
    h["content-type"] = "application/octet-stream";
    init.body = body.value as Uint8Array<ArrayBuffer>;
  } else {
    h["content-type"] = "application/json";
    init.body = JSON.stringify(body.value ?? {});
  }
  const response = await fetch(IPC_BASE + encodeURIComponent(name), init);
  const status = response.headers.get("x-tn-ipc");
  const type = response.headers.get("content-type") ?? "";
  if (status !== "ok") {
    return { ok: false, error: await response.text() };
  }
  if (type.startsWith("application/octet-stream")) {
    return { ok: true, value: new Uint8Array(await response.arrayBuffer()) };
  }
  const text = await response.text();
  return {
    ok: true,
    value: text.length === 0 ? null : (JSON.parse(text) as unknown),
  };
};

let transport: IpcTransport = fetchTransport;

export function currentTransport(): IpcTransport {
  return transport;
}

/** Replaces the transport (tests); returns a function that restores the previous one. */
export function setTransport(next: IpcTransport): () => void {
  const previous = transport;
  transport = next;
  return () => {
    transport = previous;
  };
}
