import { invoke } from "./invoke";

// File access through the shell. Only paths under the user's home, desktop, documents, downloads
// and music folders are reachable; any other path is refused with an error.

export interface FileInfo {
  isFile: boolean;
  isDirectory: boolean;
  isSymlink: boolean;
  size: number;
  /** Last modification, or null when the system does not know it. */
  mtime: Date | null;
}

interface RawFileInfo extends Omit<FileInfo, "mtime"> {
  mtime: number | null;
}

export interface WriteOptions {
  /** Add to the end of the file instead of replacing it. */
  append?: boolean;
}

export interface RecursiveOptions {
  recursive?: boolean;
}

function toBytes(value: Uint8Array | number[] | null): Uint8Array {
  if (value instanceof Uint8Array) return value;
  return new Uint8Array(value ?? []);
}

async function writeBytes(
  operation: "write_file" | "write_text_file",
  path: string,
  data: Uint8Array,
  options: WriteOptions,
): Promise<void> {
  // Bytes made in another realm (a TextEncoder's, a worker's) would not be recognised as bytes.
  const bytes = data instanceof Uint8Array ? data : new Uint8Array(data);
  await invoke(`plugin:fs|${operation}`, bytes, {
    headers: {
      "x-tn-args": encodeURIComponent(JSON.stringify({ path, options })),
    },
  });
}

export async function readFile(path: string): Promise<Uint8Array> {
  return toBytes(
    await invoke<Uint8Array | number[] | null>("plugin:fs|read_file", { path }),
  );
}

export async function readTextFile(path: string): Promise<string> {
  return invoke<string>("plugin:fs|read_text_file", { path });
}

export async function writeFile(
  path: string,
  data: Uint8Array,
  options: WriteOptions = {},
): Promise<void> {
  await writeBytes("write_file", path, data, options);
}

export async function writeTextFile(
  path: string,
  text: string,
  options: WriteOptions = {},
): Promise<void> {
  await writeBytes(
    "write_text_file",
    path,
    new TextEncoder().encode(text),
    options,
  );
}

export async function exists(path: string): Promise<boolean> {
  return invoke<boolean>("plugin:fs|exists", { path });
}

export async function mkdir(
  path: string,
  options: RecursiveOptions = {},
): Promise<void> {
  await invoke("plugin:fs|mkdir", { path, options });
}

export async function remove(
  path: string,
  options: RecursiveOptions = {},
): Promise<void> {
  await invoke("plugin:fs|remove", { path, options });
}

export async function rename(oldPath: string, newPath: string): Promise<void> {
  await invoke("plugin:fs|rename", { oldPath, newPath });
}

/** Flushes a folder's entries to disk (a file renamed into it keeps its new name after a power loss). */
export async function syncDir(path: string): Promise<void> {
  await invoke("plugin:fs|sync_dir", { path });
}

export async function copyFile(
  fromPath: string,
  toPath: string,
): Promise<void> {
  await invoke("plugin:fs|copy_file", { fromPath, toPath });
}

function toFileInfo(raw: RawFileInfo): FileInfo {
  return { ...raw, mtime: raw.mtime === null ? null : new Date(raw.mtime) };
}

/** Information about the file a path names (symbolic links are followed). */
export async function stat(path: string): Promise<FileInfo> {
  return toFileInfo(await invoke<RawFileInfo>("plugin:fs|stat", { path }));
}

/** Like `stat`, but about a symbolic link itself. */
export async function lstat(path: string): Promise<FileInfo> {
  return toFileInfo(await invoke<RawFileInfo>("plugin:fs|lstat", { path }));
}

export enum SeekMode {
  Start = 0,
  Current = 1,
  End = 2,
}

/** A file opened for reading piece by piece; close it when done. */
export class FileHandle {
  constructor(readonly rid: number) {}

  /** Up to `length` bytes from the current position; empty at the end of the file. */
  async read(length: number): Promise<Uint8Array> {
    return toBytes(
      await invoke<Uint8Array | number[] | null>("plugin:fs|read", {
        rid: this.rid,
        len: length,
      }),
    );
  }

  async seek(offset: number, whence: SeekMode): Promise<number> {
    return invoke<number>("plugin:fs|seek", {
      rid: this.rid,
      offset,
      whence,
    });
  }

  async stat(): Promise<{ size: number; isFile: boolean }> {
    return invoke("plugin:fs|fstat", { rid: this.rid });
  }

  async close(): Promise<void> {
    await invoke("plugin:resources|close", { rid: this.rid });
  }
}

/** Opens a file for reading (the only mode the shell allows). */
export async function open(path: string): Promise<FileHandle> {
  const rid = await invoke<number>("plugin:fs|open", {
    path,
    options: { read: true },
  });
  return new FileHandle(rid);
}
