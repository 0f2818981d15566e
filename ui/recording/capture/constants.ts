/** Rate of the audio context, of every frame and of the recording's WAV. */
export const SAMPLE_RATE = 16000;
/** Samples per PCM frame: 100 ms at SAMPLE_RATE. */
export const FRAME_SAMPLES = 1600;
/** Factor applied to system audio before it is added to the microphone. */
export const SYSTEM_GAIN = 0.7;
/** Most system-audio samples waiting to be mixed (0.5 s). */
export const SYSTEM_QUEUE_MAX = SAMPLE_RATE / 2;
/** Name the worklet registers and the path the page serves it at. */
export const WORKLET_NAME = "pcm-worklet-processor";
export const WORKLET_URL = "/pcm-worklet-processor.js";
