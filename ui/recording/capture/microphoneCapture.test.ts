import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import {
  delivered,
  feed,
  loadWorklet,
  type LoadedWorklet,
} from "../testing/pcmWorkletHarness";
import { FRAME_SAMPLES } from "./constants";
import {
  FLUSH_TIMEOUT_MS,
  LEVEL_SAMPLES,
  MicrophoneCapture,
  type MediaEnvironment,
} from "./microphoneCapture";
import { encodeWav } from "./wav";

interface FakeGraph {
  env: MediaEnvironment;
  modules: string[];
  nodes: string[];
  rates: number[];
  stoppedTracks: number;
  closed: number;
  /** The page's own worklet module behind the node, once the node exists. */
  worklet: LoadedWorklet | null;
}

function fakeGraph(
  options: {
    permission?: () => Promise<PermissionState>;
    microphone?: () => Promise<MediaStream>;
  } = {},
): FakeGraph {
  const graph: FakeGraph = {
    env: undefined as unknown as MediaEnvironment,
    modules: [],
    nodes: [],
    rates: [],
    stoppedTracks: 0,
    closed: 0,
    worklet: null,
  };
  const stream = {
    getTracks: () => [{ stop: () => void graph.stoppedTracks++ }],
  } as unknown as MediaStream;
  graph.env = {
    queryMicrophonePermission: options.permission ?? (async () => "granted"),
    getMicrophone: options.microphone ?? (async () => stream),
    createContext: (rate) => {
      graph.rates.push(rate);
      return {
        state: "running",
        audioWorklet: {
          addModule: async (url: string) => void graph.modules.push(url),
        },
        createMediaStreamSource: () => ({
          connect: () => undefined,
          disconnect: () => undefined,
        }),
        close: async () => void graph.closed++,
      } as unknown as AudioContext;
    },
    createWorkletNode: (_context, name) => {
      graph.nodes.push(name);
      graph.worklet = loadWorklet();
      return {
        port: graph.worklet.nodePort,
        disconnect: () => undefined,
      } as unknown as AudioWorkletNode;
    },
  };
  return graph;
}

const named = (name: string, message = name): DOMException =>
  new DOMException(message, name);

describe("MicrophoneCapture.requestAccess", () => {
  test.each([
    {
      name: "a denied permission fails with NotAllowedError before asking for the stream",
      permission: async (): Promise<PermissionState> => "denied",
      microphone: undefined,
      error: {
        name: "NotAllowedError",
        message: "Microphone permission is denied",
      },
    },
    {
      name: "a NotAllowedError of the query itself is passed on",
      permission: async (): Promise<PermissionState> =>
        Promise.reject(named("NotAllowedError", "query refused")),
      microphone: undefined,
      error: { name: "NotAllowedError", message: "query refused" },
    },
    {
      name: "no microphone: the web view's NotFoundError is passed on",
      permission: undefined,
      microphone: async (): Promise<MediaStream> =>
        Promise.reject(named("NotFoundError", "no device")),
      error: { name: "NotFoundError", message: "no device" },
    },
    {
      name: "no input device at all (WebKitGTK answers OverconstrainedError to a request without constraints) is a NotFoundError",
      permission: undefined,
      microphone: async (): Promise<MediaStream> =>
        Promise.reject(named("OverconstrainedError", "Invalid constraint")),
      error: { name: "NotFoundError", message: "No microphone was found" },
    },
    {
      name: "another query failure is ignored and the refusal of the stream counts",
      permission: async (): Promise<PermissionState> =>
        Promise.reject(new TypeError("unknown permission")),
      microphone: async (): Promise<MediaStream> =>
        Promise.reject(named("NotAllowedError", "refused")),
      error: { name: "NotAllowedError", message: "refused" },
    },
  ])("$name", async ({ permission, microphone, error }) => {
    const capture = new MicrophoneCapture(
      fakeGraph({ permission, microphone }).env,
    );
    await expect(capture.requestAccess()).rejects.toMatchObject(error);
    expect(capture.hasAccess).toBe(false);
  });

  test("a failed query still asks for the stream", async () => {
    const capture = new MicrophoneCapture(
      fakeGraph({ permission: () => Promise.reject(new Error("x")) }).env,
    );
    await capture.requestAccess();
    expect(capture.hasAccess).toBe(true);
  });
});

describe("MicrophoneCapture frames", () => {
  let shell: FakeShell;
  beforeEach(() => {
    shell = installFakeShell();
    shell.answers.set("system_audio_start", () => 48000);
  });
  afterEach(() => shell.restore());

  async function started(): Promise<{
    capture: MicrophoneCapture;
    frames: Int16Array[];
    levels: number[];
    graph: FakeGraph;
  }> {
    const graph = fakeGraph();
    const capture = new MicrophoneCapture(graph.env);
    const frames: Int16Array[] = [];
    const levels: number[] = [];
    await capture.start(
      (f) => frames.push(f),
      (l) => levels.push(l),
    );
    return { capture, frames, levels, graph };
  }

  const counting = (n: number, from: number): Float32Array =>
    Float32Array.from({ length: n }, (_, i) => (from + i + 0.5) / 32767);

  test("builds a 16 kHz graph with the worklet the page serves", async () => {
    const { graph } = await started();
    expect(graph.rates).toEqual([16000]);
    expect(graph.modules).toEqual(["/pcm-worklet-processor.js"]);
    expect(graph.nodes).toEqual(["pcm-worklet-processor"]);
    // The module is the page's public file, and it registers the node under that name.
    const served = readFileSync(
      join(__dirname, "../../public/pcm-worklet-processor.js"),
      "utf8",
    );
    expect(served).toContain('registerProcessor("pcm-worklet-processor"');
    expect(shell.callsTo("system_audio_start")).toHaveLength(1);
  });

  test.each([128, 100, 1600, 3000, 4801])(
    "blocks of %i samples give exact 1600-sample frames in order",
    async (size) => {
      const { capture, frames } = await started();
      const total = 4 * 1600 + 7;
      for (let at = 0; at < total; at += size)
        capture.handleBlock(counting(Math.min(size, total - at), at));
      expect(frames.map((f) => f.length)).toEqual([1600, 1600, 1600, 1600]);
      const all = frames.flatMap((f) => Array.from(f));
      expect(all).toEqual(Array.from({ length: 6400 }, (_, i) => i));
    },
  );

  test("muting drops blocks and their system audio, reports level 0, and keeps the partial frame", async () => {
    const { capture, frames, levels } = await started();
    capture.handleBlock(counting(1000, 0));
    capture.system.push(new Float32Array(8000).fill(0.5));
    capture.setMuted(true);
    await delivered();
    capture.handleBlock(counting(1280, 5000));
    expect(levels.at(-1)).toBe(0);
    expect(capture.system.queuedSamples).toBe(8000 - 1280);
    expect(frames).toHaveLength(0);
    capture.system.clear();
    capture.setMuted(false);
    await delivered();
    capture.handleBlock(counting(600, 1000));
    expect(frames).toHaveLength(1);
    expect(Array.from(frames[0]!)).toEqual(
      Array.from({ length: 1600 }, (_, i) => i),
    );
  });

  test.each([
    ["loud, then a silent last quantum", 0.5, 0, 0],
    ["silent, then a loud last quantum", 0, 0.1, 0.6],
  ])(
    "a 100 ms block's level is that of its last render quantum (%s)",
    async (_, early, late, level) => {
      const { capture, levels } = await started();
      const block = new Float32Array(FRAME_SAMPLES).fill(early);
      block.fill(late, FRAME_SAMPLES - LEVEL_SAMPLES);
      capture.handleBlock(block);
      expect(levels).toHaveLength(1);
      expect(levels[0]).toBeCloseTo(level, 5);
    },
  );

  test("stop drops the partial frame and releases the graph and the microphone", async () => {
    const { capture, frames, graph } = await started();
    capture.handleBlock(counting(1500, 0));
    capture.stop();
    expect(graph.stoppedTracks).toBe(1);
    expect(graph.closed).toBe(1);
    expect(capture.hasAccess).toBe(false);
    capture.handleBlock(counting(200, 0));
    expect(frames).toHaveLength(0);
    await Promise.resolve();
    expect(shell.callsTo("system_audio_stop")).toHaveLength(1);
  });

  const samplesOf = (frames: readonly Int16Array[]): number[] =>
    frames.flatMap((f) => Array.from(f));
  const run = (from: number, n: number): number[] =>
    Array.from({ length: n }, (_, i) => from + i);

  test.each([
    ["37 render quanta", 37 * 128],
    ["a last quantum of 8 samples", 5000],
    ["less than one frame", 100],
    ["exactly two frames", 3200],
  ])(
    "finish delivers every sample fed to the worklet, the last frame short (%s: %i samples)",
    async (_, total) => {
      const { capture, frames, graph } = await started();
      feed(graph.worklet!.processor, counting(total, 0));
      await capture.finish();

      expect(samplesOf(frames)).toEqual(run(0, total));
      const whole = Math.floor(total / FRAME_SAMPLES);
      const last = total % FRAME_SAMPLES;
      expect(frames.map((f) => f.length)).toEqual([
        ...Array(whole).fill(FRAME_SAMPLES),
        ...(last > 0 ? [last] : []),
      ]);
      expect(encodeWav(frames).size).toBe(44 + 2 * total);
      // Then the graph is gone, as after `stop`.
      expect([graph.closed, graph.stoppedTracks]).toEqual([1, 1]);
      expect(capture.hasAccess).toBe(false);
    },
  );

  test.each([
    { name: "the worklet hears each request at once", late: 0 },
    { name: "the worklet renders 3 more quanta before it hears each", late: 3 },
  ])(
    "a pause keeps every sample before it and none from it; frames go on from the kept partial ($name)",
    async ({ late }) => {
      const { capture, frames, levels, graph } = await started();
      const processor = graph.worklet!.processor;
      // Full system audio queue: every microphone sample, kept or dropped, takes one of it.
      capture.system.push(new Float32Array(8000));
      const before = 1000;
      const paused = 2500;
      const after = 1700;
      let at = 0;
      const fed = (n: number) => {
        feed(processor, counting(n, at));
        at += n;
      };
      fed(before);
      capture.setMuted(true);
      fed(late * 128); // rendered before the request arrives: before the pause
      await delivered();
      const kept = before + late * 128;
      fed(paused);
      capture.setMuted(false);
      fed(late * 128); // still paused when rendered
      await delivered();
      const resumedAt = at;
      fed(after);
      await capture.finish();

      expect(samplesOf(frames)).toEqual([
        ...run(0, kept),
        ...run(resumedAt, after),
      ]);
      expect(frames.map((f) => f.length)).toEqual([
        FRAME_SAMPLES,
        kept + after - FRAME_SAMPLES,
      ]);
      expect(levels).toContain(0);
      expect(capture.system.queuedSamples).toBe(0);
    },
  );

  test("the system audio of a paused stretch is dropped with it, so the mix stays aligned", async () => {
    const { capture, frames, graph } = await started();
    const processor = graph.worklet!.processor;
    // System audio numbered like the microphone: sample k of both is captured at the same moment.
    capture.system.push(counting(6000, 0));
    feed(processor, new Float32Array(1000));
    capture.setMuted(true);
    await delivered();
    feed(processor, new Float32Array(2500));
    capture.setMuted(false);
    await delivered();
    feed(processor, new Float32Array(600));
    await capture.finish();
    const mixed = samplesOf(frames);
    // Silent microphone: each kept sample is 0.7 × the system sample of its own moment.
    expect(mixed.slice(995, 1005)).toEqual(
      [...run(995, 5), ...run(3500, 5)].map((k) =>
        Math.trunc(((k + 0.5) / 32767) * 0.7 * 32767),
      ),
    );
  });

  // How long the page hears nothing from the audio thread around a pause or a resume: far beyond
  // any time bound a flush could plausibly have, so only a flush without one keeps the mute exact.
  const STALLED_ANSWER_MS = 60_000;

  test.each([
    { name: "at the pause", pauseLate: true, resumeLate: false },
    { name: "at the resume", pauseLate: false, resumeLate: true },
    { name: "at both", pauseLate: true, resumeLate: true },
  ])(
    "a flush answer held a minute ($name), far past the finish bound, still switches the mute exactly where it marks the stream",
    async ({ pauseLate, resumeLate }) => {
      vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
      try {
        const { capture, frames, graph } = await started();
        const worklet = graph.worklet!;
        // System audio numbered like the microphone: sample k of both is captured at one moment.
        capture.system.push(counting(8000, 0));
        let at = 0;
        const fed = (n: number) => {
          feed(worklet.processor, counting(n, at));
          at += n;
        };
        // The page hears nothing from the audio thread (busy main thread) from the blocks
        // rendered before the request, through its answer, to the blocks after it.
        const toggle = async (muted: boolean, late: boolean, after: number) => {
          if (late) worklet.workletPort.hold();
          fed(1000);
          capture.setMuted(muted);
          await delivered();
          if (late) await vi.advanceTimersByTimeAsync(STALLED_ANSWER_MS);
          fed(after);
          worklet.workletPort.release();
          await delivered();
        };
        fed(1000);
        await toggle(true, pauseLate, 2500);
        await toggle(false, resumeLate, 1700);
        await capture.finish();

        // Kept: 0..1999 before the pause, 5500..7199 after the resume, each mixed with the
        // system audio of its own moment.
        const mixedAt = (k: number) => {
          const sample = Math.fround((k + 0.5) / 32767);
          return Math.trunc(Math.fround(sample + sample * 0.7) * 32767);
        };
        expect(samplesOf(frames)).toEqual(
          [...run(0, 2000), ...run(5500, 1700)].map(mixedAt),
        );
        expect(vi.getTimerCount()).toBe(0);
      } finally {
        vi.useRealTimers();
      }
    },
  );

  test("stop while paused delivers the partial frame kept before the pause and nothing of the pause", async () => {
    const { capture, frames, graph } = await started();
    feed(graph.worklet!.processor, counting(2000, 0));
    capture.setMuted(true);
    await delivered();
    feed(graph.worklet!.processor, counting(3000, 2000));
    await capture.finish();
    expect(samplesOf(frames)).toEqual(run(0, 2000));
  });

  test.each([
    { name: "never answers", answersLate: false },
    { name: "answers after the bound", answersLate: true },
  ])(
    "a worklet that $name holds up finish only FLUSH_TIMEOUT_MS, and what was kept is delivered",
    async ({ answersLate }) => {
      vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
      vi.spyOn(console, "warn").mockImplementation(() => {});
      try {
        const { capture, frames, graph } = await started();
        const worklet = graph.worklet!;
        feed(worklet.processor, counting(2000, 0));
        capture.setMuted(true);
        await delivered();
        if (answersLate) worklet.workletPort.hold();
        else worklet.workletPort.silent = true;
        feed(worklet.processor, counting(500, 2000));

        let finished = false;
        const finishing = capture.finish().then(() => (finished = true));
        await delivered();
        await vi.advanceTimersByTimeAsync(FLUSH_TIMEOUT_MS - 1);
        expect(finished).toBe(false);
        await vi.advanceTimersByTimeAsync(1);
        await finishing;
        // The answer (and the frames behind it) reaching the page now changes nothing kept.
        worklet.workletPort.release();
        feed(worklet.processor, counting(3200, 2500));
        await delivered();

        expect(samplesOf(frames)).toEqual(run(0, 2000));
        expect(graph.closed).toBe(1);
        expect(vi.getTimerCount()).toBe(0);
      } finally {
        vi.useRealTimers();
        vi.restoreAllMocks();
      }
    },
  );

  test("stop during a finish ends it at once and drops the partial frame", async () => {
    // No timer runs here: the finish must end through the stop, not through its time bound.
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      const { capture, frames, graph } = await started();
      graph.worklet!.workletPort.silent = true;
      feed(graph.worklet!.processor, counting(1000, 0));
      const finishing = capture.finish();
      capture.stop();
      await finishing;
      expect(frames).toEqual([]);
      expect(graph.closed).toBe(1);
      expect(vi.getTimerCount()).toBe(0);
    } finally {
      vi.useRealTimers();
    }
  });

  test("stop before any start is safe", () => {
    expect(() => new MicrophoneCapture(fakeGraph().env).stop()).not.toThrow();
  });
});
