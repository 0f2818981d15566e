import { useEffect, useRef } from "react";

/** One pulse: opacity 1 → 0.5 → 1, eased in and out, every 2 s. */
export const PULSE_PERIOD_MS = 2000;
/**
 * The dot's opacity is set this often: a few small repaints a second instead of a continuous
 * animation redrawing the transparent window at the display's frame rate.
 */
export const PULSE_STEP_MS = 125;

/** The dot's opacity `elapsedMs` into the pulse. */
export function pulseOpacity(elapsedMs: number): number {
  const phase = (elapsedMs % PULSE_PERIOD_MS) / (PULSE_PERIOD_MS / 2);
  const towardHalf = phase <= 1 ? phase : 2 - phase;
  return 1 - 0.5 * ((1 - Math.cos(Math.PI * towardHalf)) / 2);
}

/** The widget's status dot: red and pulsing while recording, yellow and still otherwise. */
export function PulsingDot({ pulsing }: { pulsing: boolean }) {
  const ref = useRef<HTMLSpanElement>(null);

  useEffect(() => {
    const dot = ref.current;
    if (!pulsing || !dot) return undefined;
    let elapsed = 0;
    const timer = setInterval(() => {
      elapsed += PULSE_STEP_MS;
      dot.style.opacity = String(pulseOpacity(elapsed));
    }, PULSE_STEP_MS);
    return () => {
      clearInterval(timer);
      dot.style.opacity = "";
    };
  }, [pulsing]);

  return (
    <span
      ref={ref}
      data-testid="floater-status-dot"
      className={`h-2 w-2 shrink-0 rounded-full ${
        pulsing ? "bg-[#fb2c36]" : "bg-[#f0b100]"
      }`}
    />
  );
}
