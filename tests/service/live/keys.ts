import { randomBytes } from "node:crypto";

/** Lifetime of a live-transcription key unless a test sets another. */
export const DEFAULT_KEY_TTL_SECONDS = 30;

export type KeyCheck = "valid" | "expired" | "unknown";

/** Short-lived keys for the live socket, issued by the token call. */
export class LiveKeys {
  private readonly keys = new Map<
    string,
    { userId: number; expiresAt: number }
  >();

  constructor(private readonly now: () => number) {}

  issue(userId: number, ttlSeconds: number): string {
    const key = randomBytes(20).toString("hex");
    this.keys.set(key, { userId, expiresAt: this.now() + ttlSeconds * 1000 });
    return key;
  }

  check(key: string): KeyCheck {
    const entry = this.keys.get(key);
    if (!entry) return "unknown";
    return this.now() < entry.expiresAt ? "valid" : "expired";
  }

  clear(): void {
    this.keys.clear();
  }
}
