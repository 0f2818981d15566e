import type { Duplex } from "node:stream";
import { LiveKeys } from "./keys";
import { ConnectionRecord } from "./connection-log";
import { defaultSwitches, type LiveSwitches } from "./switches";

export interface SessionRegistration {
  meetingId: string;
  userId: number;
  at: string;
}

export interface DiscardedReport {
  durationSeconds: number;
  userId: number;
  at: string;
}

/** A live connection the stand-in can cut on request. */
export interface LiveLink {
  record: ConnectionRecord;
  /** Cuts the connection without a close frame. */
  drop(): void;
}

/** The stand-in's live-transcription state: keys, switches, connections and the related calls. */
export class LiveService {
  readonly keys: LiveKeys;
  switches: LiveSwitches = defaultSwitches();
  connections: ConnectionRecord[] = [];
  sessions: SessionRegistration[] = [];
  discarded: DiscardedReport[] = [];
  readonly open = new Set<LiveLink>();
  readonly held = new Set<Duplex>();
  private nextId = 1;

  constructor(readonly now: () => number) {
    this.keys = new LiveKeys(now);
  }

  newConnection(
    path: string,
    query: URLSearchParams,
    protocols: string[],
  ): ConnectionRecord {
    const record = new ConnectionRecord(
      this.nextId++,
      this.now(),
      path,
      query,
      protocols,
    );
    this.connections.push(record);
    return record;
  }

  connection(id: number): ConnectionRecord | undefined {
    return this.connections.find((c) => c.id === id);
  }

  /** Cuts every open connection; answers how many. */
  dropAll(): number {
    const links = [...this.open];
    for (const link of links) link.drop();
    return links.length;
  }

  releaseHeld(): number {
    const count = this.held.size;
    for (const socket of this.held) socket.destroy();
    this.held.clear();
    return count;
  }

  reset(): void {
    this.dropAll();
    this.releaseHeld();
    this.keys.clear();
    this.switches = defaultSwitches();
    this.connections = [];
    this.sessions = [];
    this.discarded = [];
  }
}
