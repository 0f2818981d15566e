import { badRequest } from "../core/http";

/** One part of a multipart/form-data body. */
export interface FormPart {
  name: string;
  /** Present for a file part. */
  fileName: string | null;
  contentType: string | null;
  data: Buffer;
}

function boundaryOf(contentType: string | undefined): string {
  const match = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(contentType ?? "");
  const boundary = match?.[1] ?? match?.[2];
  if (
    !contentType?.toLowerCase().startsWith("multipart/form-data") ||
    !boundary
  )
    throw badRequest(
      "INVALID_FORM",
      "Request body must be multipart/form-data",
    );
  return boundary.trim();
}

function headerValue(headers: string, name: string): string | null {
  for (const line of headers.split("\r\n")) {
    const colon = line.indexOf(":");
    if (colon > 0 && line.slice(0, colon).trim().toLowerCase() === name)
      return line.slice(colon + 1).trim();
  }
  return null;
}

function dispositionParam(disposition: string, key: string): string | null {
  const match = new RegExp(`;\\s*${key}="([^"]*)"`, "i").exec(disposition);
  return match ? match[1]! : null;
}

/** The parts of a multipart/form-data body, in their order. */
export function parseMultipart(
  body: Buffer,
  contentType: string | undefined,
): FormPart[] {
  const delimiter = Buffer.from(`--${boundaryOf(contentType)}`);
  const parts: FormPart[] = [];
  let at = body.indexOf(delimiter);
  if (at === -1) throw badRequest("INVALID_FORM", "No form parts found");
  for (;;) {
    at += delimiter.length;
    if (body.subarray(at, at + 2).toString() === "--") return parts;
    at += 2; // CRLF after the delimiter
    const next = body.indexOf(delimiter, at);
    if (next === -1) throw badRequest("INVALID_FORM", "Form body is cut short");
    const part = body.subarray(at, next - 2); // without the CRLF before the delimiter
    const split = part.indexOf("\r\n\r\n");
    if (split === -1)
      throw badRequest("INVALID_FORM", "Form part has no headers");
    const headers = part.subarray(0, split).toString("utf8");
    const disposition = headerValue(headers, "content-disposition") ?? "";
    const name = dispositionParam(disposition, "name");
    if (name === null)
      throw badRequest("INVALID_FORM", "Form part has no name");
    parts.push({
      name,
      fileName: dispositionParam(disposition, "filename"),
      contentType: headerValue(headers, "content-type"),
      data: Buffer.from(part.subarray(split + 4)),
    });
    at = next;
  }
}

/** The text of the named field, or undefined. */
export function fieldText(
  parts: readonly FormPart[],
  name: string,
): string | undefined {
  const part = parts.find((p) => p.name === name && p.fileName === null);
  return part?.data.toString("utf8");
}
