import { remove, rename, syncDir, writeFile } from "../../native/fs";
import { parentFolder } from "./pathText";

/**
 * Largest piece of a blob crossed to the shell in one write: a long recording is written piece
 * by piece, so the page never holds a second whole copy of it.
 */
export const WRITE_PIECE_BYTES = 8 * 1024 * 1024;

/** Writes `data` to `path` (replacing it), a blob in pieces appended in order. */
async function writeWhole(
  path: string,
  data: Uint8Array | Blob,
): Promise<void> {
  // Bytes made in another realm are no `Uint8Array` here, so the blob is what is tested for.
  if (!(data instanceof Blob)) return writeFile(path, data);
  let at = 0;
  do {
    const piece = data.slice(at, at + WRITE_PIECE_BYTES);
    await writeFile(path, new Uint8Array(await piece.arrayBuffer()), {
      append: at > 0,
    });
    at += WRITE_PIECE_BYTES;
  } while (at < data.size);
}

/**
 * Writes a file so that readers see either the old content or the whole new one: the bytes go
 * to a temporary file beside it (flushed to disk by the shell), which then replaces the target.
 * The folder is flushed after the rename, so that after a power loss the file is there under its
 * final name (the pending-sync queue names it).
 */
export async function writeFileAtomic(
  path: string,
  data: Uint8Array | Blob,
): Promise<void> {
  const temporary = `${path}.tmp-${crypto.randomUUID()}`;
  try {
    await writeWhole(temporary, data);
    await rename(temporary, path);
  } catch (error) {
    await remove(temporary).catch(() => undefined);
    throw error;
  }
  const folder = parentFolder(path);
  if (folder) await syncDir(folder);
}

export async function writeTextFileAtomic(
  path: string,
  text: string,
): Promise<void> {
  await writeFileAtomic(path, new TextEncoder().encode(text));
}
