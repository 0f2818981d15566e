import { SAMPLE_RATE } from "./constants";

const HEADER_BYTES = 44;

/**
 * The recording's WAV: one RIFF header (PCM, mono, 16-bit) followed by every frame's samples in
 * order; exactly 44 + 2n bytes for n samples.
 */
export function encodeWav(
  frames: readonly Int16Array[],
  sampleRate = SAMPLE_RATE,
): Blob {
  let n = 0;
  for (const f of frames) n += f.length;
  const buffer = new ArrayBuffer(HEADER_BYTES + 2 * n);
  const view = new DataView(buffer);
  const tag = (offset: number, text: string): void => {
    for (let i = 0; i < 4; i++) view.setUint8(offset + i, text.charCodeAt(i));
  };
  tag(0, "RIFF");
  view.setUint32(4, 36 + 2 * n, true);
  tag(8, "WAVE");
  tag(12, "fmt ");
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, 1, true);
  view.setUint32(24, sampleRate, true);
  view.setUint32(28, sampleRate * 2, true);
  view.setUint16(32, 2, true);
  view.setUint16(34, 16, true);
  tag(36, "data");
  view.setUint32(40, 2 * n, true);
  let offset = HEADER_BYTES;
  for (const f of frames) {
    for (let i = 0; i < f.length; i++, offset += 2)
      view.setInt16(offset, f[i]!, true);
  }
  return new Blob([buffer], { type: "audio/wav" });
}
