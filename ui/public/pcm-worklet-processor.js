// Runs on the audio thread: collects channel 0 of the first input into frames of 1600 samples
// (100 ms at 16 kHz) and posts each full frame to the page, whatever the render quantum's size;
// one message per frame instead of one per quantum keeps the page's message traffic low. The
// node stays alive while no input arrives.
//
// The page may ask for the partial frame with {type: "flush", id}: the answer
// {type: "flushed", id, samples} carries the samples collected since the last full frame (possibly
// none) and comes after every frame posted before it, so it marks the exact point in the stream at
// which the request arrived. The next frame starts after that point.
const FRAME_SAMPLES = 1600;

class PcmWorkletProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.frame = new Float32Array(FRAME_SAMPLES);
    this.filled = 0;
    this.port.onmessage = (event) => {
      const request = event.data;
      if (request && request.type === "flush") this.flush(request.id);
    };
  }

  flush(id) {
    const samples = this.frame.slice(0, this.filled);
    this.port.postMessage({ type: "flushed", id, samples }, [samples.buffer]);
    this.filled = 0;
  }

  process(inputs) {
    const input = inputs[0];
    const channel = input && input[0];
    if (!channel) return true;
    let from = 0;
    while (from < channel.length) {
      const count = Math.min(
        FRAME_SAMPLES - this.filled,
        channel.length - from,
      );
      this.frame.set(channel.subarray(from, from + count), this.filled);
      this.filled += count;
      from += count;
      if (this.filled === FRAME_SAMPLES) {
        const full = this.frame;
        this.port.postMessage(full, [full.buffer]);
        this.frame = new Float32Array(FRAME_SAMPLES);
        this.filled = 0;
      }
    }
    return true;
  }
}

registerProcessor("pcm-worklet-processor", PcmWorkletProcessor);
