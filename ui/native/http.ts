import { invoke } from "./invoke";
import {
  encodeMultipart,
  type FormField,
  type MultipartBody,
} from "./multipartBody";

// Fetch through the shell's native HTTP client (libcurl): the whole request body is read into memory
// and handed over, the answer comes back as a standard Response.

interface FetchSendAnswer {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  rid: number;
}

export interface NativeFetchInit {
  method?: string;
  headers?: HeadersInit;
  body?: BodyInit | null;
  /** Milliseconds allowed for the connection to be made. */
  connectTimeout?: number;
}

const NULL_BODY_STATUSES = new Set([101, 103, 204, 205, 304]);

function blobBytes(blob: Blob): Promise<ArrayBuffer> {
  return new Promise((done, fail) => {
    const reader = new FileReader();
    reader.onload = () => done(reader.result as ArrayBuffer);
    reader.onerror = () =>
      fail(reader.error ?? new Error("could not read a form file"));
    reader.readAsArrayBuffer(blob);
  });
}

/**
 * multipart/form-data of a form, built here: WebKit cannot read a form holding a blob of a few
 * megabytes back through a Request ("Unable to read form data blob"), while the blob alone reads.
 */
export async function encodeFormData(form: FormData): Promise<MultipartBody> {
  const fields: FormField[] = [];
  for (const [name, value] of form.entries()) {
    fields.push(
      typeof value === "string"
        ? { name, value }
        : {
            name,
            bytes: new Uint8Array(await blobBytes(value)),
            fileName: value.name,
            contentType: value.type || "application/octet-stream",
          },
    );
  }
  return encodeMultipart(fields);
}

/** Reads any fetch body into bytes, with the content type a browser would send for it. */
async function encodeBody(
  body: BodyInit,
  method: string,
): Promise<{ bytes: Uint8Array; contentType: string | null }> {
  if (body instanceof FormData) return encodeFormData(body);
  const request = new Request("http://localhost/", { method, body });
  const bytes = new Uint8Array(await request.arrayBuffer());
  return { bytes, contentType: request.headers.get("content-type") };
}

export async function nativeFetch(
  url: string,
  init: NativeFetchInit = {},
): Promise<Response> {
  const method = (init.method ?? "GET").toUpperCase();
  const headers = new Headers(init.headers);
  let bytes: Uint8Array | null = null;
  if (init.body instanceof Uint8Array) {
    // Bytes go as they are: no second copy of a large upload.
    bytes = init.body;
  } else if (init.body !== undefined && init.body !== null) {
    const encoded = await encodeBody(init.body, method);
    bytes = encoded.bytes;
    if (encoded.contentType && !headers.has("content-type"))
      headers.set("content-type", encoded.contentType);
  }
  const clientConfig: Record<string, unknown> = {
    method,
    url,
    headers: [...headers.entries()],
  };
  if (init.connectTimeout !== undefined)
    clientConfig.connectTimeout = init.connectTimeout;

  const rid =
    bytes === null
      ? await invoke<number>("plugin:http|fetch", { clientConfig })
      : await invoke<number>("plugin:http|fetch", bytes, {
          headers: {
            "x-tn-args": encodeURIComponent(JSON.stringify({ clientConfig })),
          },
        });
  const sent = await invoke<FetchSendAnswer>("plugin:http|fetch_send", { rid });
  const raw = await invoke<Uint8Array | number[] | null>(
    "plugin:http|fetch_read_body",
    { rid: sent.rid },
  );
  const bodyBytes = (
    raw instanceof Uint8Array ? raw : new Uint8Array(raw ?? [])
  ) as Uint8Array<ArrayBuffer>;

  const response = new Response(
    NULL_BODY_STATUSES.has(sent.status) ? null : bodyBytes,
    {
      status: sent.status,
      statusText: sent.statusText,
      headers: sent.headers,
    },
  );
  Object.defineProperty(response, "url", { value: sent.url });
  return response;
}
