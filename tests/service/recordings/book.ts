import { createHash, randomUUID } from "node:crypto";
import type { JsonObject, JsonValue } from "../core/http";

/** One stored object of the object storage (audio or attachment bytes). */
export interface StoredObject {
  key: string;
  bytes: Buffer;
  contentType: string;
  sha256: string;
}

export interface StoredAttachment {
  id: string;
  fileName: string;
  contentType: string;
  timestampSec: number;
  objectKey: string;
}

/** One recording as the stand-in keeps it; `record` holds the fields answered as they are. */
export interface StoredRecording {
  id: string;
  userId: number;
  record: JsonObject;
  transcript: {
    segments: JsonValue[];
    summary: JsonValue;
    action_items: JsonValue;
  };
  audioObjectKey: string | null;
  attachments: StoredAttachment[];
  /** Insertion order (the list answers newest first). */
  order: number;
}

export function sha256(bytes: Buffer): string {
  return createHash("sha256").update(bytes).digest("hex");
}

/** The recordings, their stored objects and the cloud uploads' idempotency keys, in memory. */
export class RecordingBook {
  readonly recordings = new Map<string, StoredRecording>();
  readonly objects = new Map<string, StoredObject>();
  /** "<userId>:<idempotency key>" → recording id. */
  readonly idempotency = new Map<string, string>();
  private order = 0;

  clear(): void {
    this.recordings.clear();
    this.objects.clear();
    this.idempotency.clear();
    this.order = 0;
  }

  putObject(bytes: Buffer, contentType: string): StoredObject {
    const object: StoredObject = {
      key: randomUUID(),
      bytes,
      contentType,
      sha256: sha256(bytes),
    };
    this.objects.set(object.key, object);
    return object;
  }

  add(recording: Omit<StoredRecording, "order">): StoredRecording {
    const stored = { ...recording, order: this.order++ };
    this.recordings.set(stored.id, stored);
    return stored;
  }

  /** The user's recording with that id, or undefined (another user's reads as missing). */
  ofUser(userId: number, id: string): StoredRecording | undefined {
    const found = this.recordings.get(id);
    return found && found.userId === userId ? found : undefined;
  }

  /** The user's recordings, newest first. */
  listOf(userId: number): StoredRecording[] {
    return [...this.recordings.values()]
      .filter((r) => r.userId === userId)
      .sort((a, b) => b.order - a.order);
  }
}
