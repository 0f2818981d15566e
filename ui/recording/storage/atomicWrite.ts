import { remove, rename, syncDir, writeFile } from "../../native/fs";
import { parentFolder } from "./pathText";

/**
 * Writes a file so that readers see either the old content or the whole new one: the bytes go
 * to a temporary file beside it (flushed to disk by the shell), which then replaces the target.
 * The folder is flushed after the rename, so that after a power loss the file is there under its
 * final name (the pending-sync queue names it).
 */
export async function writeFileAtomic(
  path: string,
  bytes: Uint8Array,
): Promise<void> {
  const temporary = `${path}.tmp-${crypto.randomUUID()}`;
  try {
    await writeFile(temporary, bytes);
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
