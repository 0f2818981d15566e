export const LEVEL_BARS = 200;

/** The last 200 levels, oldest first, with missing positions on the left as 0. */
export function meterLevels(levels: readonly number[]): number[] {
  const recent = levels.slice(-LEVEL_BARS);
  return [...new Array<number>(LEVEL_BARS - recent.length).fill(0), ...recent];
}

export function LevelMeter({
  levels,
  paused,
}: {
  levels: readonly number[];
  paused: boolean;
}) {
  return (
    <div
      className="flex h-20 w-[85%] items-center justify-center overflow-hidden rounded-[28px] bg-[#FFF1F2] px-4"
      style={{ opacity: paused ? 0.45 : 1, transition: "opacity 180ms ease" }}
    >
      <div data-testid="level-meter" className="flex h-10 w-full items-center">
        {meterLevels(levels).map((level, i) => (
          <span
            key={i}
            data-level={level}
            className="mx-px min-w-[2px] max-w-[4px] flex-1"
            style={{
              height: Math.max(1, 4 + level * 78),
              background: "#FF6B6B",
              borderRadius: 10,
              opacity: level > 0 ? 1 : 0.25,
              transition: "height 90ms linear, opacity 90ms linear",
            }}
          />
        ))}
      </div>
    </div>
  );
}
