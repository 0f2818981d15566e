// The level meter's geometry and its bars' smooth changes, drawn into one canvas: 200 bars laid
// out as a centred row of flexible bars (2 to 4 px wide, 1 px margin each side), each height and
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

/** Where the bars sit in a row `rowWidth` px wide: each bar's width and the first bar's left. */
export function barLayout(rowWidth: number): { width: number; left: number } {
  const share = rowWidth / LEVEL_BARS - 2 * BAR_MARGIN;
  const width = Math.min(BAR_MAX_WIDTH, Math.max(BAR_MIN_WIDTH, share));
  const used = LEVEL_BARS * (width + 2 * BAR_MARGIN);
  return { width, left: (rowWidth - used) / 2 + BAR_MARGIN };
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
 * Draws every bar at `now` into a context whose unit is one CSS pixel: a row `width` wide,
 * bars centred on the line `height / 2`; what falls outside the canvas is cut off by it.
 */
export function drawMeter(
  context: CanvasRenderingContext2D,
  animation: MeterAnimation,
  width: number,
  height: number,
  now: number,
): void {
  context.clearRect(0, 0, width, height);
  context.fillStyle = BAR_COLOUR;
  const { width: barWidth, left } = barLayout(width);
  const pitch = barWidth + 2 * BAR_MARGIN;
  for (let bar = 0; bar < LEVEL_BARS; bar++) {
    const h = animation.heights.at(bar, now);
    const x = left + bar * pitch;
    context.globalAlpha = animation.opacities.at(bar, now);
    const radius = Math.min(BAR_RADIUS, barWidth / 2, h / 2);
    context.beginPath();
    context.roundRect(x, (height - h) / 2, barWidth, h, radius);
    context.fill();
  }
  context.globalAlpha = 1;
}
