import type { JsonObject } from "./http";

export interface RequestEntry extends JsonObject {
  at: string;
  method: string;
  /** Path without its query: queries may carry tokens and consent keys. */
  path: string;
  /** The answered status; "pending" while open; "held" / "dropped" / "aborted" when no answer went out. */
  outcome: number | string;
  hadBearer: boolean;
  /** The user a valid bearer token names (its signature and expiry checked); else null. */
  bearerUser: number | null;
  origin: string | null;
}

const LIMIT = 2000;

/** The calls the stand-in received, newest last, for tests that check what the program sent. */
export class RequestLog {
  private entries: RequestEntry[] = [];

  /** Adds an entry and answers it, so its outcome can be filled in later. */
  add(entry: RequestEntry): RequestEntry {
    this.entries.push(entry);
    if (this.entries.length > LIMIT)
      this.entries.splice(0, this.entries.length - LIMIT);
    return entry;
  }

  list(): RequestEntry[] {
    return this.entries.map((e) => ({ ...e }));
  }

  clear(): void {
    this.entries = [];
  }
}
