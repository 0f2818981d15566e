// The level meter's geometry and its bars' smooth changes, drawn into one canvas: 200 bars laid
// out as a row of flexible bars (2 to 4 px wide, 1 px margin each side), each height and
// opacity moving linearly to its new value over 90 ms from wherever it stood.

export const LEVEL_BARS = 200;
export const BAR_COLOUR = "#FF6B6B";
export const BAR_RADIUS = 10;
export const BAR_TRANSITION_MS = 90;
const BAR_MARGIN = 1;
const BAR_MIN_WIDTH = 2;
const BAR_MAX_WIDTH = 4;

/** The last 200 levels, oldest first, with missing positions on the left as 0. */
export function meterLevels(levels: readonly number[]): number[] {
  const recent = levels.slice(-LEVEL_BARS);
  return [...new Array<number>(LEVEL_BARS - recent.length).fill(0), ...recent];
}

export const barHeight = (level: number) => Math.max(1, 4 + level * 78);
export const barOpacity = (level: number) => (level > 0 ? 1 : 0.25);

/**
 * Where the bars sit in a row `rowWidth` px wide: they share the row from its left edge, each at
 * most 4 px wide; in a row too narrow for 2 px bars they run on past its right edge.
 */
export function barLayout(rowWidth: number): { width: number; pitch: number } {
  const share = rowWidth / LEVEL_BARS - 2 * BAR_MARGIN;
  const width = Math.min(BAR_MAX_WIDTH, Math.max(BAR_MIN_WIDTH, share));
  return { width, pitch: width + 2 * BAR_MARGIN };
}

/** One value per bar moving linearly to its latest target; a change starts from where it stood. */
export class BarTweens {
  private readonly from: Float64Array;
  private readonly to: Float64Array;
  private readonly since: Float64Array;

  constructor(initial: number) {
    this.from = new Float64Array(LEVEL_BARS).fill(initial);
    this.to = new Float64Array(LEVEL_BARS).fill(initial);
    this.since = new Float64Array(LEVEL_BARS).fill(-Infinity);
  }

  at(bar: number, now: number): number {
    const t = (now - this.since[bar]!) / BAR_TRANSITION_MS;
    if (t >= 1) return this.to[bar]!;
    const from = this.from[bar]!;
    return from + (this.to[bar]! - from) * Math.max(0, t);
  }

  set(bar: number, target: number, now: number): void {
    if (this.to[bar] === target) return;
    this.from[bar] = this.at(bar, now);
    this.to[bar] = target;
    this.since[bar] = now;
  }

  /** The time at which every bar has reached its target. */
  settledAt(): number {
    let latest = -Infinity;
    for (const t of this.since) latest = Math.max(latest, t);
    return latest + BAR_TRANSITION_MS;
  }
}

/** The meter's animated state: the targets of the latest levels and the values in between. */
export class MeterAnimation {
  readonly heights = new BarTweens(barHeight(0));
  readonly opacities = new BarTweens(barOpacity(0));

  setLevels(levels: readonly number[], now: number): void {
    meterLevels(levels).forEach((level, bar) => {
      this.heights.set(bar, barHeight(level), now);
      this.opacities.set(bar, barOpacity(level), now);
    });
  }

  animating(now: number): boolean {
    return now < this.heights.settledAt() || now < this.opacities.settledAt();
  }
}

/**
 * Draws every bar at `now` into a context whose unit is one CSS pixel: a row `width` wide, bars
 * centred on the line `height / 2` and their edges on whole device pixels (`scale` per CSS
 * pixel), as the page lays out boxes; what falls outside the canvas is cut off by it.
 */
export function drawMeter(
  context: CanvasRenderingContext2D,
  animation: MeterAnimation,
  width: number,
  height: number,
  now: number,
  scale = 1,
): void {
  const snap = (v: number) => Math.round(v * scale) / scale;
  context.clearRect(0, 0, width, height);
  context.fillStyle = BAR_COLOUR;
  const { width: barWidth, pitch } = barLayout(width);
  for (let bar = 0; bar < LEVEL_BARS; bar++) {
    const h = animation.heights.at(bar, now);
    const x = snap(BAR_MARGIN + bar * pitch);
    const w = snap(BAR_MARGIN + bar * pitch + barWidth) - x;
    const y = snap((height - h) / 2);
    const barHeight = snap((height + h) / 2) - y;
    context.globalAlpha = animation.opacities.at(bar, now);
    context.beginPath();
    context.roundRect(
      x,
      y,
      w,
      barHeight,
      Math.min(BAR_RADIUS, w / 2, barHeight / 2),
    );
    context.fill();
  }
  context.globalAlpha = 1;
}
