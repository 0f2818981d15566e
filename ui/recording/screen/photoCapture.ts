import { open } from "../../native/dialog";
import { readFile, stat } from "../../native/fs";
import type { SessionAttachment } from "../store/recordingTypes";

export const MAX_SESSION_PHOTOS = 10;
export const MAX_PHOTO_BYTES = 2 * 1024 * 1024;
export const PHOTO_EXTENSIONS = ["png", "jpg", "jpeg", "gif", "webp"] as const;
export const PHOTO_TOO_LARGE_TEXT = `Photo exceeds the ${MAX_PHOTO_BYTES / (1024 * 1024)} MB limit. Please try again.`;
export const PHOTO_FAILED_TEXT = "Failed to attach photo.";

const CONTENT_TYPES: Record<string, string> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  gif: "image/gif",
  webp: "image/webp",
};

export function photoContentType(extension: string): string {
  return CONTENT_TYPES[extension] ?? "image/jpeg";
}

export function photoFileName(path: string): string {
  const parts = path.split(/[/\\]/);
  return parts[parts.length - 1] || "photo.jpg";
}

export function photoExtension(fileName: string): string {
  const dot = fileName.lastIndexOf(".");
  return dot < 0 ? "" : fileName.slice(dot + 1).toLowerCase();
}

export type PhotoResult =
  | { kind: "limit" }
  | { kind: "cancelled" }
  | { kind: "error"; message: string }
  | { kind: "added"; attachment: SessionAttachment };

/**
 * Picks one photo and reads it. The file's size is checked before its bytes are read, so a huge
 * file is refused without being loaded; the bytes are checked again in case it grew meanwhile.
 */
export async function capturePhoto(
  attachedCount: number,
  timestampSec: number,
): Promise<PhotoResult> {
  if (attachedCount >= MAX_SESSION_PHOTOS) return { kind: "limit" };
  try {
    const path = await open({
      multiple: false,
      directory: false,
      filters: [{ name: "Images", extensions: [...PHOTO_EXTENSIONS] }],
    });
    if (!path) return { kind: "cancelled" };
    const fileName = photoFileName(path);
    if ((await stat(path)).size > MAX_PHOTO_BYTES)
      return { kind: "error", message: PHOTO_TOO_LARGE_TEXT };
    const bytes = await readFile(path);
    if (bytes.byteLength > MAX_PHOTO_BYTES)
      return { kind: "error", message: PHOTO_TOO_LARGE_TEXT };
    const contentType = photoContentType(photoExtension(fileName));
    const previewUrl = URL.createObjectURL(
      new Blob([bytes.slice()], { type: contentType }),
    );
    return {
      kind: "added",
      attachment: {
        id: crypto.randomUUID(),
        fileName,
        contentType,
        bytes,
        timestampSec,
        previewUrl,
      },
    };
  } catch (error) {
    // Shell services reject with their error text; other failures are errors.
    const message =
      error instanceof Error
        ? error.message
        : typeof error === "string"
          ? error
          : "";
    return { kind: "error", message: message || PHOTO_FAILED_TEXT };
  }
}
