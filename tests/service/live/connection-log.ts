import type { JsonObject } from "../core/http";
import type { KeyCheck } from "./keys";

export type ConnectionOutcome =
  "pending" | "held" | "refused" | "open" | "closed" | "dropped";

/** What one live connection attempt offered, received and was sent; tests read it back. */
export class ConnectionRecord {
  outcome: ConnectionOutcome = "pending";
  /** The query of the socket URL, by name. */
  readonly query: Record<string, string>;
  /** The first offered subprotocol ("bearer" when the client authenticates); the key is never kept. */
  readonly scheme: string | null;
  readonly protocolCount: number;
  keyCheck: KeyCheck | "missing" = "missing";
  refusal: JsonObject | null = null;
  openedAt: number | null = null;
  closedAt: number | null = null;
  closeCode: number | null = null;
  closeReason = "";
  closedBy: "client" | "server" | null = null;
  /** Size and arrival time (ms since the attempt) of every binary frame. */
  readonly frames: { bytes: number; atMs: number }[] = [];
  readonly texts: { text: string; atMs: number }[] = [];
  keepAlives = 0;
  closeStreams = 0;
  readonly results: JsonObject[] = [];
  private readonly audio: Buffer[] = [];
  private audioBytes = 0;

  constructor(
    readonly id: number,
    readonly startedAt: number,
    readonly path: string,
    query: URLSearchParams,
    protocols: string[],
  ) {
    this.query = Object.fromEntries(query.entries());
    this.scheme = protocols[0] ?? null;
    this.protocolCount = protocols.length;
  }

  since(now: number): number {
    return now - this.startedAt;
  }

  addFrame(bytes: Buffer, now: number): void {
    this.frames.push({ bytes: bytes.length, atMs: this.since(now) });
    this.audio.push(bytes);
    this.audioBytes += bytes.length;
  }

  /** Every audio byte received, in order. */
  audioData(): Buffer {
    return Buffer.concat(this.audio, this.audioBytes);
  }

  summary(): JsonObject {
    return {
      id: this.id,
      path: this.path,
      query: { ...this.query },
      scheme: this.scheme,
      protocolCount: this.protocolCount,
      keyCheck: this.keyCheck,
      outcome: this.outcome,
      refusal: this.refusal,
      startedAt: new Date(this.startedAt).toISOString(),
      openedAtMs: this.openedAt === null ? null : this.since(this.openedAt),
      closedAtMs: this.closedAt === null ? null : this.since(this.closedAt),
      closeCode: this.closeCode,
      closeReason: this.closeReason,
      closedBy: this.closedBy,
      frameCount: this.frames.length,
      audioBytes: this.audioBytes,
      frameSizes: [...new Set(this.frames.map((f) => f.bytes))],
      frames: this.frames.map((f) => ({ ...f })),
      texts: this.texts.map((t) => ({ ...t })),
      keepAlives: this.keepAlives,
      closeStreams: this.closeStreams,
      results: [...this.results],
    };
  }
}
