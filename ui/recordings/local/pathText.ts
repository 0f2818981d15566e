// Pure path helpers of the local recordings folder: display forms and audio types.

export const RECORDINGS_FOLDER_NAME = "TavroNotes";

export const AUDIO_MIME_TYPES: Readonly<Record<string, string>> = {
  wav: "audio/wav",
  mp3: "audio/mpeg",
  m4a: "audio/mp4",
};

/** The audio type by the path's extension; "audio/wav" for any other or none. */
export function audioMimeType(path: string): string {
  const dot = path.lastIndexOf(".");
  const extension = (dot === -1 ? path : path.slice(dot + 1)).toLowerCase();
  return AUDIO_MIME_TYPES[extension] ?? "audio/wav";
}

/** The text before the last separator; null for an empty path or a separator first or absent. */
export function parentFolder(path: string): string | null {
  if (!path) return null;
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  if (cut <= 0) return null;
  return path.slice(0, cut);
}

/** A display form: "Downloads/TavroNotes/u1", or "Downloads/TavroNotes/…/r1" for deeper paths. */
export function shortFolderPath(path: string): string {
  const separator = path.includes("\\") ? "\\" : "/";
  const parts = path.split(separator).filter((part) => part !== "");
  const at = parts.lastIndexOf(RECORDINGS_FOLDER_NAME);
  if (at === -1) return path;
  const head =
    at > 0
      ? [parts[at - 1]!, RECORDINGS_FOLDER_NAME]
      : [RECORDINGS_FOLDER_NAME];
  const rest = parts.slice(at + 1);
  const tail = rest.length <= 1 ? rest : ["…", rest[rest.length - 1]!];
  return [...head, ...tail].join(separator);
}

/**
 * True when `path` names something strictly inside `root` (both absolute, "/"-separated).
 * Paths with "." or ".." segments, empty segments or other oddities are refused, so that a
 * path taken from a service record cannot step outside the user's recordings folder.
 */
export function isPathInside(path: string, root: string): boolean {
  if (!path.startsWith("/") || !root.startsWith("/")) return false;
  const rootParts = root.split("/").filter((part) => part !== "");
  const parts = path.split("/").slice(1);
  if (
    parts.some(
      (part) =>
        part === "" || part === "." || part === ".." || part.includes("\0"),
    )
  )
    return false;
  if (parts.length <= rootParts.length) return false;
  return rootParts.every((part, index) => parts[index] === part);
}
