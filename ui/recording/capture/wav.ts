import { SAMPLE_RATE } from "./constants";

const HEADER_BYTES = 44;
const LITTLE_ENDIAN = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;

/** The RIFF header of a WAV holding `n` samples. */
function header(n: number, sampleRate: number): ArrayBuffer {
  const buffer = new ArrayBuffer(HEADER_BYTES);
  writeHeader(new DataView(buffer), n, sampleRate);
  return buffer;
}

function writeHeader(view: DataView, n: number, sampleRate: number): void {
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
}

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
  // Samples are held little-endian here, as the file stores them: the frames become the blob's
  // parts as they are, with no whole copy of a long recording built on the way.
  if (LITTLE_ENDIAN)
    return new Blob(
      [
        header(n, sampleRate),
        ...(frames as readonly Int16Array<ArrayBuffer>[]),
      ],
      { type: "audio/wav" },
    );
  const buffer = new ArrayBuffer(HEADER_BYTES + 2 * n);
  const view = new DataView(buffer);
  writeHeader(view, n, sampleRate);
  let offset = HEADER_BYTES;
  for (const f of frames) {
    for (let i = 0; i < f.length; i++, offset += 2)
      view.setInt16(offset, f[i]!, true);
  }
  return new Blob([buffer], { type: "audio/wav" });
}
