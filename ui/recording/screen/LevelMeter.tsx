import { useEffect, useRef } from "react";
import { useRecordingStore } from "../store/recordingStore";
import { BAR_TRANSITION_MS, MeterAnimation, drawMeter } from "./meterDrawing";

export { LEVEL_BARS, meterLevels } from "./meterDrawing";

/** The box's height; the 40 px row of bars sits in its middle and taller bars reach into it. */
const BOX_HEIGHT = 80;
const BOX_PADDING_X = 16;
/**
 * Least time between two drawings: a bar's 90 ms change is drawn in about three steps, which
 * looks smooth at this size and costs half of drawing at the display's frame rate.
 */
export const METER_FRAME_MS = 30;

/**
 * The running level meter. It follows the store's levels by itself and draws them into one
 * canvas, so a level tick neither renders the screen nor restyles 200 elements; drawing stops
 * once every bar has reached its value (and so while the page is hidden, where no ticks come).
 */
export function LevelMeter({ paused }: { paused: boolean }) {
  const boxRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const box = boxRef.current;
    const canvas = canvasRef.current;
    const context = canvas?.getContext("2d");
    if (!box || !canvas || !context) return undefined;
    const animation = new MeterAnimation();
    let timer: ReturnType<typeof setTimeout> | null = null;
    let drawnAt = -Infinity;
    let cssWidth = 0;

    const draw = () => {
      timer = null;
      const now = performance.now();
      drawnAt = now;
      const scale = window.devicePixelRatio || 1;
      context.setTransform(scale, 0, 0, scale, 0, 0);
      context.save();
      // The row is the box's content width; bars beyond it are cut at the box's edge.
      context.translate(BOX_PADDING_X, 0);
      drawMeter(
        context,
        animation,
        cssWidth - 2 * BOX_PADDING_X,
        BOX_HEIGHT,
        now,
        scale,
      );
      context.restore();
      if (animation.animating(now)) redraw();
    };
    const redraw = () => {
      if (timer !== null) return;
      const wait = drawnAt + METER_FRAME_MS - performance.now();
      timer = setTimeout(draw, Math.max(0, wait));
    };
    const resize = () => {
      const scale = window.devicePixelRatio || 1;
      cssWidth = box.clientWidth;
      canvas.width = Math.round(cssWidth * scale);
      canvas.height = Math.round(BOX_HEIGHT * scale);
      redraw();
    };

    // Levels already there are shown at once, as a first style applies without a transition.
    animation.setLevels(
      useRecordingStore.getState().audioLevels,
      performance.now() - BAR_TRANSITION_MS,
    );
    resize();
    const observer = new ResizeObserver(resize);
    observer.observe(box);
    const unsubscribe = useRecordingStore.subscribe((state, previous) => {
      if (state.audioLevels === previous.audioLevels) return;
      animation.setLevels(state.audioLevels, performance.now());
      redraw();
    });
    return () => {
      unsubscribe();
      observer.disconnect();
      if (timer !== null) clearTimeout(timer);
    };
  }, []);

  return (
    <div
      ref={boxRef}
      className="relative flex h-20 w-[85%] items-center justify-center overflow-hidden rounded-[28px] bg-[#FFF1F2] px-4"
      style={{ opacity: paused ? 0.45 : 1, transition: "opacity 180ms ease" }}
    >
      <canvas
        ref={canvasRef}
        data-testid="level-meter"
        className="absolute inset-0 h-full w-full"
      />
    </div>
  );
}
