import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PULSE_STEP_MS, PulsingDot, pulseOpacity } from "./PulsingDot";

describe("the widget's pulsing dot", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it.each([
    [0, 1],
    [500, 0.75],
    [1000, 0.5],
    [1500, 0.75],
    [2000, 1],
    [3000, 0.5],
  ])("%i ms into the pulse its opacity is %d", (ms, opacity) => {
    expect(pulseOpacity(ms)).toBeCloseTo(opacity);
  });

  it("steps its opacity a few times a second while recording and stands still otherwise", () => {
    const { rerender } = render(<PulsingDot pulsing />);
    const dot = screen.getByTestId("floater-status-dot");
    act(() => vi.advanceTimersByTime(1000));
    expect(Number(dot.style.opacity)).toBeCloseTo(0.5);
    // No CSS animation: that one would redraw the window at the display's frame rate.
    expect(dot.className).not.toMatch(/animate-/);
    act(() => vi.advanceTimersByTime(PULSE_STEP_MS * 4));
    expect(Number(dot.style.opacity)).toBeCloseTo(pulseOpacity(1500));

    rerender(<PulsingDot pulsing={false} />);
    expect(dot.style.opacity).toBe("");
    expect(vi.getTimerCount()).toBe(0);
  });
});
