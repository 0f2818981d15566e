// The microphone through a 16 kHz audio graph, mixed with system audio, cut into PCM frames.
import {
  FRAME_SAMPLES,
  SAMPLE_RATE,
  WORKLET_NAME,
  WORKLET_URL,
} from "./constants";
import { levelOf, toPcm16 } from "./samples";
import { SystemAudioMixer } from "./systemAudioMixer";

/** Samples the meter's level is taken over: one render quantum of the audio graph. */
export const LEVEL_SAMPLES = 128;
/**
 * How long a finish waits for the worklet's partial frame. The audio thread answers within a
 * render quantum; a closed or stalled one must not hold up a stop. A pause or a resume has no
 * bound: nothing waits for it, and its mute must switch exactly where the answer marks the stream.
 */
export const FLUSH_TIMEOUT_MS = 250;

export type FrameHandler = (frame: Int16Array) => void;
export type LevelHandler = (level: number) => void;

/** The web platform pieces the capture uses; tests pass their own. */
export interface MediaEnvironment {
  queryMicrophonePermission(): Promise<PermissionState>;
  getMicrophone(): Promise<MediaStream>;
  createContext(sampleRate: number): AudioContext;
  createWorkletNode(context: AudioContext, name: string): AudioWorkletNode;
}

export const browserMediaEnvironment: MediaEnvironment = {
  queryMicrophonePermission: async () =>
    (
      await navigator.permissions.query({
        name: "microphone" as PermissionName,
      })
    ).state,
  getMicrophone: () => navigator.mediaDevices.getUserMedia({ audio: true }),
  createContext: (sampleRate) => new AudioContext({ sampleRate }),
  createWorkletNode: (context, name) => new AudioWorkletNode(context, name),
};

/** The worklet's answer to a flush: the samples since its last full frame. */
interface FlushedMessage {
  type: "flushed";
  id: number;
  samples: Float32Array;
}

function isFlushed(data: unknown): data is FlushedMessage {
  return (
    typeof data === "object" &&
    data !== null &&
    (data as { type?: unknown }).type === "flushed"
  );
}

function isNamedError(error: unknown, name: string): boolean {
  return (
    typeof error === "object" &&
    error !== null &&
    (error as { name?: unknown }).name === name
  );
}

export class MicrophoneCapture {
  private stream: MediaStream | null = null;
  private audioContext: AudioContext | null = null;
  private workletNode: AudioWorkletNode | null = null;
  private source: MediaStreamAudioSourceNode | null = null;
  private pending: Float32Array[] = [];
  private pendingLength = 0;
  // `muted` rules the blocks arriving now; `mutedWanted` is what the last `setMuted` asked for,
  // which takes effect once the worklet has handed over what it captured before the call.
  private muted = false;
  private mutedWanted = false;
  private flushes = new Map<number, (samples: Float32Array | null) => void>();
  private lastFlushId = 0;
  private onFrame: FrameHandler | null = null;
  private onLevel: LevelHandler | null = null;
  readonly system: SystemAudioMixer;

  constructor(
    private readonly media: MediaEnvironment = browserMediaEnvironment,
    system: SystemAudioMixer = new SystemAudioMixer(),
  ) {
    this.system = system;
  }

  /** True once a microphone stream is held. */
  get hasAccess(): boolean {
    return this.stream !== null;
  }

  /**
   * Asks for the microphone. Rejects with a "NotAllowedError" when the permission is denied, or
   * with the web view's own error ("NotAllowedError", "NotFoundError", ...).
   */
  async requestAccess(): Promise<void> {
    let state: PermissionState | null = null;
    try {
      state = await this.media.queryMicrophonePermission();
    } catch (error) {
      if (isNamedError(error, "NotAllowedError")) throw error;
    }
    if (state === "denied")
      throw new DOMException(
        "Microphone permission is denied",
        "NotAllowedError",
      );
    try {
      this.stream = await this.media.getMicrophone();
    } catch (error) {
      // The request has no constraints, so nothing can overconstrain it: WebKitGTK answers a
      // missing input device this way. Callers tell a missing microphone by "NotFoundError".
      if (isNamedError(error, "OverconstrainedError")) {
        throw new DOMException("No microphone was found", "NotFoundError");
      }
      throw error;
    }
  }

  /** Builds the graph and starts system audio; frames and levels flow until `stop`. */
  async start(onFrame: FrameHandler, onLevel?: LevelHandler): Promise<void> {
    if (this.stream === null) await this.requestAccess();
    this.muted = false;
    this.mutedWanted = false;
    this.onFrame = onFrame;
    this.onLevel = onLevel ?? null;
    const context = this.media.createContext(SAMPLE_RATE);
    this.audioContext = context;
    await context.audioWorklet.addModule(WORKLET_URL);
    const node = this.media.createWorkletNode(context, WORKLET_NAME);
    this.workletNode = node;
    node.port.onmessage = (
      event: MessageEvent<Float32Array | FlushedMessage>,
    ) => {
      const data = event.data;
      if (isFlushed(data)) this.flushes.get(data.id)?.(data.samples);
      else this.handleBlock(data);
    };
    const source = context.createMediaStreamSource(this.stream!);
    this.source = source;
    // Not connected to the destination: nothing is played back.
    source.connect(node);
    void this.system.start();
  }

  /** One worklet block: mixed, metered and cut into exact 1600-sample frames. */
  handleBlock(block: Float32Array): void {
    if (this.muted) {
      this.system.discard(block.length);
      this.onLevel?.(0);
      return;
    }
    const mixed = this.system.mixInto(block);
    // The meter shows the level of the block's last render quantum, as it did when the worklet
    // posted every quantum: a level over the whole 100 ms would flatten the bars.
    this.onLevel?.(
      levelOf(mixed.subarray(Math.max(0, mixed.length - LEVEL_SAMPLES))),
    );
    this.pending.push(mixed);
    this.pendingLength += mixed.length;
    while (this.pendingLength >= FRAME_SAMPLES) {
      const joined = this.joinPending();
      const rest = joined.subarray(FRAME_SAMPLES);
      this.pending = rest.length > 0 ? [rest] : [];
      this.pendingLength = rest.length;
      this.onFrame?.(toPcm16(joined.subarray(0, FRAME_SAMPLES)));
    }
  }

  /**
   * While muted, blocks are dropped (with their system audio) and the level is 0. The change
   * takes effect at the point of the stream where the worklet receives it: what it captured
   * before is handled as before the call (kept at a pause, dropped at a resume), however late its
   * answer comes; only a stop ends the wait. The partial frame kept before a pause stays pending,
   * so after the resume frames go on from it.
   */
  setMuted(muted: boolean): void {
    if (muted === this.mutedWanted) return;
    this.mutedWanted = muted;
    void this.flush(() => {
      this.muted = muted;
    }, null);
  }

  /**
   * Ends capture keeping everything captured up to now: what the worklet still holds, then the
   * last frame, shorter than FRAME_SAMPLES when the recording does not end on a frame boundary.
   * Never rejects; a worklet that does not answer in FLUSH_TIMEOUT_MS only loses its own part.
   */
  async finish(): Promise<void> {
    const node = this.workletNode;
    await this.flush(() => undefined, FLUSH_TIMEOUT_MS);
    // A stop meanwhile has ended this capture and dropped what was pending.
    if (this.workletNode !== node) return;
    if (this.pendingLength > 0) this.onFrame?.(toPcm16(this.joinPending()));
    this.stop();
  }

  /**
   * Asks the worklet for its partial frame and handles it as one more block, then runs `then`.
   * Resolves when that is done, when a stop ends the capture, or (with a bound) after `boundMs`
   * without the worklet's part.
   */
  private flush(then: () => void, boundMs: number | null): Promise<void> {
    const node = this.workletNode;
    if (node === null) {
      then();
      return Promise.resolve();
    }
    const id = ++this.lastFlushId;
    return new Promise((resolve) => {
      const timer =
        boundMs === null
          ? undefined
          : setTimeout(() => {
              console.warn(
                "[recording] the audio worklet did not hand over its partial frame in time",
              );
              settle(null);
            }, boundMs);
      const settle = (samples: Float32Array | null) => {
        if (timer !== undefined) clearTimeout(timer);
        this.flushes.delete(id);
        if (samples !== null && samples.length > 0) this.handleBlock(samples);
        then();
        resolve();
      };
      this.flushes.set(id, settle);
      node.port.postMessage({ type: "flush", id });
    });
  }

  private joinPending(): Float32Array {
    const joined = new Float32Array(this.pendingLength);
    let offset = 0;
    for (const p of this.pending) {
      joined.set(p, offset);
      offset += p.length;
    }
    return joined;
  }

  /** Ends everything at once, dropping the partial frame; safe at any time. */
  stop(): void {
    void this.system.stop();
    if (this.workletNode) {
      this.workletNode.port.onmessage = null;
      this.workletNode.disconnect();
    }
    this.source?.disconnect();
    if (this.audioContext && this.audioContext.state !== "closed") {
      this.audioContext.close().catch(() => undefined);
    }
    this.stream?.getTracks().forEach((track) => track.stop());
    this.stream = null;
    this.audioContext = null;
    this.workletNode = null;
    this.source = null;
    // Flushes still waiting end without the worklet's part (nothing is kept any more).
    const waiting = [...this.flushes.values()];
    this.flushes.clear();
    for (const settle of waiting) settle(null);
    this.pending = [];
    this.pendingLength = 0;
    this.muted = false;
    this.mutedWanted = false;
    this.onFrame = null;
    this.onLevel = null;
  }
}
