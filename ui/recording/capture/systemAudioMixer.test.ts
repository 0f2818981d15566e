import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { deliverForTest } from "../../native/bridge";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import { SystemAudioMixer } from "./systemAudioMixer";

const ramp = (n: number, from = 0): Float32Array =>
  Float32Array.from({ length: n }, (_, i) => (from + i) / 100000);

function chunkBytes(samples: Float32Array): string {
  return Buffer.from(
    samples.buffer,
    samples.byteOffset,
    samples.byteLength,
  ).toString("base64");
}

describe("SystemAudioMixer queue", () => {
  test.each([
    {
      name: "a 128-sample block takes the first 128 of 300 queued",
      pushes: [300],
      takes: [128],
      firstTaken: [0],
      left: 172,
    },
    {
      name: "the rest waits for the next block",
      pushes: [300],
      takes: [128, 172],
      firstTaken: [0, 128],
      left: 0,
    },
    {
      name: "9000 samples at once leave the newest 8000",
      pushes: [9000],
      takes: [1],
      firstTaken: [1000],
      left: 7999,
    },
    {
      name: "drops across block boundaries",
      pushes: [5000, 5000],
      takes: [1],
      firstTaken: [2000],
      left: 7999,
    },
    {
      name: "an empty queue gives silence",
      pushes: [],
      takes: [4],
      firstTaken: [null],
      left: 0,
    },
  ])("$name", ({ pushes, takes, firstTaken, left }) => {
    const mixer = new SystemAudioMixer();
    let next = 0;
    for (const n of pushes) {
      mixer.push(ramp(n, next));
      next += n;
    }
    takes.forEach((n, i) => {
      const taken = mixer.take(n);
      expect(taken.length).toBe(n);
      const first = firstTaken[i];
      if (first === null)
        expect(Array.from(taken)).toEqual(new Array(n).fill(0));
      else expect(taken[0]).toBeCloseTo((first ?? 0) / 100000, 9);
    });
    expect(mixer.queuedSamples).toBe(left);
  });

  test("a take beyond the queue pads with zeros after the queued samples", () => {
    const mixer = new SystemAudioMixer();
    mixer.push(Float32Array.of(0.1, 0.2));
    expect(Array.from(mixer.take(4))).toEqual([
      Math.fround(0.1),
      Math.fround(0.2),
      0,
      0,
    ]);
  });

  test("an empty block is ignored", () => {
    const mixer = new SystemAudioMixer();
    mixer.push(new Float32Array(0));
    expect(mixer.queuedSamples).toBe(0);
  });

  // Expected values worked out by hand: out = limit(mic + 0.7 × system), where the limit is linear
  // up to 0.8 and then 0.8 + 0.2 × tanh((|x| − 0.8) / 0.2).
  test.each([
    [
      "no system audio: the microphone alone, limited above 0.8",
      [],
      [0.5, 0.9, -1.2],
      [0.5, 0.8924234, -0.9928055],
    ],
    [
      "system audio is added at 0.7 (linear below the knee)",
      [0.5, -0.5],
      [0.1, -0.3],
      [0.45, -0.65],
    ],
    [
      "system audio is added at 0.7 and the sum limited",
      [0.5, 0.5, -0.5],
      [0.5, 0.9, -1.2],
      [0.8489837, 0.9956052, -0.9997789],
    ],
  ])("%s", (_name, system, mic, expected) => {
    const mixer = new SystemAudioMixer();
    if (system.length) mixer.push(Float32Array.from(system));
    const out = mixer.mixInto(Float32Array.from(mic));
    expect(out).toHaveLength(expected.length);
    expected.forEach((value, i) => expect(out[i]).toBeCloseTo(value, 6));
  });

  test("discard throws away as many samples as the muted block holds", () => {
    const mixer = new SystemAudioMixer();
    mixer.push(ramp(8000));
    mixer.discard(5000);
    expect(mixer.queuedSamples).toBe(3000);
    expect(mixer.take(1)[0]).toBe(Math.fround(5000 / 100000));
  });
});

describe("SystemAudioMixer capture turns", () => {
  let shell: FakeShell;
  beforeEach(() => {
    shell = installFakeShell();
  });
  afterEach(() => shell.restore());

  const channelIdOf = (call: { args: unknown }): number =>
    (call.args as { onChunk: { __tnChannel: number } }).onChunk.__tnChannel;

  test("chunks of the current turn are queued, those of an ended turn are not", async () => {
    shell.answers.set("system_audio_start", () => 48000);
    const mixer = new SystemAudioMixer();
    await mixer.start();
    const first = channelIdOf(shell.callsTo("system_audio_start")[0]!);
    deliverForTest({
      kind: "channel-bytes",
      id: first,
      base64: chunkBytes(ramp(1600)),
    });
    expect(mixer.queuedSamples).toBe(1600);

    await mixer.start();
    expect(mixer.queuedSamples).toBe(0);
    deliverForTest({
      kind: "channel-bytes",
      id: first,
      base64: chunkBytes(ramp(1600)),
    });
    expect(mixer.queuedSamples).toBe(0);

    await mixer.stop();
    const second = channelIdOf(shell.callsTo("system_audio_start")[1]!);
    deliverForTest({
      kind: "channel-bytes",
      id: second,
      base64: chunkBytes(ramp(1600)),
    });
    expect(mixer.queuedSamples).toBe(0);
  });

  test("a start answer that arrives after stop leads to one more system_audio_stop", async () => {
    let answer: (rate: number) => void = () => undefined;
    shell.answers.set(
      "system_audio_start",
      () => new Promise<number>((resolve) => (answer = resolve)),
    );
    const mixer = new SystemAudioMixer();
    const started = mixer.start();
    await mixer.stop();
    expect(shell.callsTo("system_audio_stop")).toHaveLength(1);
    answer(48000);
    await started;
    expect(shell.callsTo("system_audio_stop")).toHaveLength(2);
  });

  test("a failed start is logged and leaves the mixer adding silence", async () => {
    shell.failing.set("system_audio_start", "No output device");
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const mixer = new SystemAudioMixer();
    await expect(mixer.start()).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith(
      "[recording] system audio unavailable — recording the microphone only:",
      "No output device",
    );
    expect(Array.from(mixer.mixInto(Float32Array.of(0.25)))).toEqual([0.25]);
    warn.mockRestore();
  });

  test("a failing stop is ignored", async () => {
    shell.failing.set("system_audio_stop", "gone");
    await expect(new SystemAudioMixer().stop()).resolves.toBeUndefined();
  });
});
