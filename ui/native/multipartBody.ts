// A multipart/form-data body built directly as bytes, fields in the order given. The web view
// cannot serialise a form holding file bytes for the shell's fetch, and building the body here
// also saves a second copy of a large recording.

export type FormField =
  | { name: string; value: string }
  | { name: string; bytes: Uint8Array; fileName: string; contentType: string };

export interface MultipartBody {
  bytes: Uint8Array;
  contentType: string;
}

// Quotes and line breaks cannot appear inside a quoted header parameter; they are escaped as a
// browser's form serialisation escapes them.
function quotedParameter(text: string): string {
  return text.replace(/"/g, "%22").replace(/\r/g, "%0D").replace(/\n/g, "%0A");
}

export function encodeMultipart(fields: readonly FormField[]): MultipartBody {
  const boundary = `----TavroNotesFormBoundary${crypto.randomUUID().replace(/-/g, "")}`;
  const encoder = new TextEncoder();
  const pieces: Uint8Array[] = [];
  for (const field of fields) {
    let head = `--${boundary}\r\nContent-Disposition: form-data; name="${quotedParameter(field.name)}"`;
    if ("bytes" in field) {
      head += `; filename="${quotedParameter(field.fileName)}"\r\nContent-Type: ${field.contentType}`;
      pieces.push(
        encoder.encode(`${head}\r\n\r\n`),
        field.bytes,
        encoder.encode("\r\n"),
      );
    } else {
      pieces.push(encoder.encode(`${head}\r\n\r\n${field.value}\r\n`));
    }
  }
  pieces.push(encoder.encode(`--${boundary}--\r\n`));
  const bytes = new Uint8Array(
    pieces.reduce((sum, piece) => sum + piece.length, 0),
  );
  let at = 0;
  for (const piece of pieces) {
    bytes.set(piece, at);
    at += piece.length;
  }
  return { bytes, contentType: `multipart/form-data; boundary=${boundary}` };
}
