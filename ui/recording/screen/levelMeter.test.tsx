import { Profiler } from "react";
import { act, cleanup, render } from "@testing-library/react";
import { MemoryRouter } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import { useRecordingStore } from "../store/recordingStore";
import {
  BAR_TRANSITION_MS,
  LEVEL_BARS,
  MeterAnimation,
  barHeight,
  barLayout,
  drawMeter,
} from "./meterDrawing";
import { RecordingScreen } from "./RecordingScreen";

/** The calls a draw makes that decide what shows: each bar's box and opacity. */
function recordingContext() {
  const bars: { x: number; y: number; w: number; h: number; alpha: number }[] =
    [];
  let alpha = 1;
  const context = {
    clearRect: () => bars.splice(0),
    beginPath: () => undefined,
    fill: () => undefined,
    set fillStyle(_: string) {},
    set globalAlpha(value: number) {
      alpha = value;
    },
    roundRect: (x: number, y: number, w: number, h: number) =>
      bars.push({ x, y, w, h, alpha }),
  };
  return { context: context as unknown as CanvasRenderingContext2D, bars };
}

describe("level meter drawing", () => {
  it.each([
    // row width, bar width, distance from one bar to the next
    [1000, 3, 5],
    [1200, 4, 6],
    [2000, 4, 6],
    [500, 2, 4],
  ])("a %i px row holds bars %i px wide, %i px apart", (row, width, pitch) => {
    expect(barLayout(row)).toEqual({ width, pitch });
  });

  it("puts the bars' edges on whole pixels from the row's left edge", () => {
    const animation = new MeterAnimation();
    const { context, bars } = recordingContext();
    drawMeter(context, animation, 818, 80, 0);
    // 818 px give 2.09 px bars 4.09 px apart.
    expect(bars.slice(0, 3).map((b) => [b.x, b.w])).toEqual([
      [1, 2],
      [5, 2],
      [9, 2],
    ]);
    expect(
      bars.every((b) => Number.isInteger(b.x) && Number.isInteger(b.w)),
    ).toBe(true);
    expect(bars.at(-1)!.x + bars.at(-1)!.w).toBeLessThanOrEqual(818);
  });

  it("draws the last 200 levels as centred bars, empty ones faint", () => {
    const animation = new MeterAnimation();
    animation.setLevels([0.5, 0, 1], 0);
    const { context, bars } = recordingContext();
    drawMeter(context, animation, 1000, 80, BAR_TRANSITION_MS);
    expect(bars).toHaveLength(LEVEL_BARS);
    expect(bars.slice(-3).map((b) => [b.h, b.alpha])).toEqual([
      [barHeight(0.5), 1],
      [4, 0.25],
      [82, 1],
    ]);
    expect(bars[0]).toEqual({ x: 1, y: 38, w: 3, h: 4, alpha: 0.25 });
    expect(bars.at(-1)!.y).toBe(-1);
  });

  it("moves a bar linearly over 90 ms, a new level starting from where it stood", () => {
    const animation = new MeterAnimation();
    animation.setLevels([1], 1000);
    const last = LEVEL_BARS - 1;
    expect(animation.heights.at(last, 1000)).toBe(4);
    expect(animation.heights.at(last, 1045)).toBeCloseTo(43);
    expect(animation.opacities.at(last, 1045)).toBeCloseTo(0.625);
    // The next tick comes at 80 ms, before the first change ended.
    animation.setLevels([1, 0], 1080);
    expect(animation.heights.at(last, 1080)).toBeCloseTo(4 + 78 * (80 / 90));
    expect(animation.heights.at(last, 1080 + 90)).toBe(4);
    expect(animation.heights.at(last - 1, 1080 + 90)).toBe(82);
    expect(animation.animating(1169)).toBe(true);
    expect(animation.animating(1170)).toBe(false);
  });
});

describe("recording screen and level ticks", () => {
  let shell: FakeShell;
  beforeEach(() => {
    shell = installFakeShell();
    useRecordingStore.getState().reset();
    useRecordingStore.getState().setStatus("recording");
  });
  afterEach(() => {
    cleanup();
    useRecordingStore.getState().reset();
    shell.restore();
  });

  it("level ticks do not render the screen; what it shows does", () => {
    let commits = 0;
    render(
      <MemoryRouter>
        <Profiler id="screen" onRender={() => commits++}>
          <RecordingScreen />
        </Profiler>
      </MemoryRouter>,
    );
    const before = commits;
    act(() => {
      for (let i = 0; i < 5; i++)
        useRecordingStore.getState().pushAudioLevel(0.4);
    });
    expect(commits).toBe(before);
    act(() => useRecordingStore.getState().setDuration(3));
    expect(commits).toBe(before + 1);
  });
});
