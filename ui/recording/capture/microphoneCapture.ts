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
  private muted = false;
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
    this.onFrame = onFrame;
    this.onLevel = onLevel ?? null;
    const context = this.media.createContext(SAMPLE_RATE);
    this.audioContext = context;
    await context.audioWorklet.addModule(WORKLET_URL);
    const node = this.media.createWorkletNode(context, WORKLET_NAME);
    this.workletNode = node;
    node.port.onmessage = (event: MessageEvent<Float32Array>) =>
      this.handleBlock(event.data);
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
      const joined = new Float32Array(this.pendingLength);
      let offset = 0;
      for (const p of this.pending) {
        joined.set(p, offset);
        offset += p.length;
      }
      const rest = joined.subarray(FRAME_SAMPLES);
      this.pending = rest.length > 0 ? [rest] : [];
      this.pendingLength = rest.length;
      this.onFrame?.(toPcm16(joined.subarray(0, FRAME_SAMPLES)));
    }
  }

  /** While muted, blocks are dropped (with their system audio) and the level is 0. */
  setMuted(muted: boolean): void {
    this.muted = muted;
  }

  /** Ends everything; safe at any time, also when nothing was started. */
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
    this.pending = [];
    this.pendingLength = 0;
    this.muted = false;
    this.onFrame = null;
    this.onLevel = null;
  }
}
