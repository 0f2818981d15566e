export * from "./constants";
export { chunkToFloats, levelOf, softLimit, toPcm16 } from "./samples";
export { encodeWav } from "./wav";
export { SystemAudioMixer } from "./systemAudioMixer";
export {
  MicrophoneCapture,
  browserMediaEnvironment,
  type FrameHandler,
  type LevelHandler,
  type MediaEnvironment,
} from "./microphoneCapture";
