// Mixes the native system-audio capture into the microphone's time line.
import { Channel } from "../../native/channel";
import { invoke } from "../../native/invoke";
import { SYSTEM_GAIN, SYSTEM_QUEUE_MAX } from "./constants";
import { chunkToFloats, softLimit } from "./samples";

type ChunkMessage = ArrayBuffer | Uint8Array | ArrayLike<number>;

/**
 * Holds system-audio blocks until microphone blocks consume them: each microphone block takes
 * exactly as many samples as it has (silence when none are queued); more than SYSTEM_QUEUE_MAX
 * waiting samples lose their oldest ones.
 */
export class SystemAudioMixer {
  private queue: Float32Array[] = [];
  private queued = 0;
  private headOffset = 0;
  private session = 0;
  private channel: Channel<ChunkMessage> | null = null;

  /** Samples waiting to be mixed. */
  get queuedSamples(): number {
    return this.queued;
  }

  /** Starts a capture turn; its chunks are queued until the next start or stop. Never rejects. */
  async start(): Promise<void> {
    const s = ++this.session;
    this.clear();
    this.channel?.close();
    const channel = new Channel<ChunkMessage>((message) => {
      if (this.session === s) this.push(chunkToFloats(message));
    });
    this.channel = channel;
    try {
      const rate = await invoke<number>("system_audio_start", {
        onChunk: channel,
      });
      if (this.session !== s) {
        await invoke("system_audio_stop").catch(() => undefined);
        return;
      }
      console.info(`[recording] system audio captured (device ${rate} Hz)`);
    } catch (error) {
      console.warn(
        "[recording] system audio unavailable — recording the microphone only:",
        error,
      );
    }
  }

  /** Ends the capture turn; late chunks and a late start answer are ignored. */
  async stop(): Promise<void> {
    this.session++;
    this.clear();
    this.channel?.close();
    this.channel = null;
    await invoke("system_audio_stop").catch(() => undefined);
  }

  push(samples: Float32Array): void {
    if (samples.length === 0) return;
    this.queue.push(samples);
    this.queued += samples.length;
    while (this.queued > SYSTEM_QUEUE_MAX && this.queue.length > 0) {
      const head = this.queue[0]!;
      const r = Math.min(
        head.length - this.headOffset,
        this.queued - SYSTEM_QUEUE_MAX,
      );
      this.headOffset += r;
      this.queued -= r;
      if (this.headOffset >= head.length) {
        this.queue.shift();
        this.headOffset = 0;
      }
    }
  }

  /** The next n queued samples; zeros where the queue runs out. */
  take(n: number): Float32Array {
    const out = new Float32Array(n);
    let filled = 0;
    while (filled < n && this.queue.length > 0) {
      const head = this.queue[0]!;
      const count = Math.min(n - filled, head.length - this.headOffset);
      out.set(head.subarray(this.headOffset, this.headOffset + count), filled);
      filled += count;
      this.headOffset += count;
      this.queued -= count;
      if (this.headOffset >= head.length) {
        this.queue.shift();
        this.headOffset = 0;
      }
    }
    return out;
  }

  /** mic + 0.7 × system, soft-limited, for every sample of the microphone block. */
  mixInto(mic: Float32Array): Float32Array {
    const sys = this.take(mic.length);
    const out = new Float32Array(mic.length);
    for (let i = 0; i < mic.length; i++)
      out[i] = softLimit(mic[i]! + sys[i]! * SYSTEM_GAIN);
    return out;
  }

  /** Drops the system audio of a muted stretch together with the microphone's. */
  discard(n: number): void {
    this.take(n);
  }

  clear(): void {
    this.queue = [];
    this.queued = 0;
    this.headOffset = 0;
  }
}
