// Runs on the audio thread: collects channel 0 of the first input into frames of 1600 samples
// (100 ms at 16 kHz) and posts each full frame to the page, whatever the render quantum's size;
// one message per frame instead of one per quantum keeps the page's message traffic low. The
// node stays alive while no input arrives.
const FRAME_SAMPLES = 1600;

class PcmWorkletProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.frame = new Float32Array(FRAME_SAMPLES);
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
