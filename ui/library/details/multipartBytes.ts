/** One file part of a multipart form. */
export interface FilePart {
  name: string;
  fileName: string;
  bytes: Uint8Array;
}

function quoted(value: string): string {
  return value.replace(/[\r\n"]/g, (c) => encodeURIComponent(c));
}

/**
 * A multipart/form-data body built as bytes. WebKit cannot read a blob back out of a FormData
 * when the native fetch encodes it, so uploads of fetched audio go this way.
 */
export function multipartBytes(
  parts: readonly FilePart[],
  boundary = `----TavroNotes${crypto.randomUUID().replace(/-/g, "")}`,
): { body: Uint8Array; contentType: string } {
  const encoder = new TextEncoder();
  const chunks: Uint8Array[] = [];
  for (const part of parts) {
    chunks.push(
      encoder.encode(
        `--${boundary}\r\nContent-Disposition: form-data; name="${quoted(part.name)}"; filename="${quoted(part.fileName)}"\r\nContent-Type: application/octet-stream\r\n\r\n`,
      ),
      part.bytes,
      encoder.encode("\r\n"),
    );
  }
  chunks.push(encoder.encode(`--${boundary}--\r\n`));
  const body = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
  let at = 0;
  for (const chunk of chunks) {
    body.set(chunk, at);
    at += chunk.length;
  }
  return { body, contentType: `multipart/form-data; boundary=${boundary}` };
}
