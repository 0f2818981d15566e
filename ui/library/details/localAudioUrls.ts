import { readLocalAudio } from "../../recordings/local/localFolder";
import { audioMimeType } from "../../recordings/local/pathText";

interface Held {
  holders: number;
  url: Promise<string | null>;
}

const held = new Map<string, Held>();

async function makeUrl(path: string): Promise<string | null> {
  const bytes = await readLocalAudio(path);
  if (!bytes) return null;
  return URL.createObjectURL(
    new Blob([bytes as Uint8Array<ArrayBuffer>], { type: audioMimeType(path) }),
  );
}

export interface LocalAudioHold {
  /** The object URL of the file's audio; null when the file could not be read. */
  url: Promise<string | null>;
  /** Gives the hold back; the last one revokes the URL. Calling it twice does nothing more. */
  release: () => void;
}

/**
 * One object URL per local audio file, shared by everyone who plays it: the file is read once,
 * and the URL is revoked when the last holder lets go (also when that happens before it was made).
 */
export function holdLocalAudio(path: string): LocalAudioHold {
  let entry = held.get(path);
  if (!entry) {
    entry = { holders: 0, url: makeUrl(path) };
    held.set(path, entry);
  }
  entry.holders += 1;
  const mine = entry;
  let released = false;
  return {
    url: mine.url,
    release: () => {
      if (released) return;
      released = true;
      mine.holders -= 1;
      if (mine.holders > 0) return;
      if (held.get(path) === mine) held.delete(path);
      void mine.url.then((url) => {
        if (url) URL.revokeObjectURL(url);
      });
    },
  };
}

/** How many local audio files have a live object URL (or one being made). */
export function heldLocalAudioCount(): number {
  return held.size;
}
