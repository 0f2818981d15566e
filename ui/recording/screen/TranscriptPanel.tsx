import { useEffect, useRef, useState, type PointerEvent } from "react";
import { TriangleAlert } from "lucide-react";

export const PANEL_MIN_VH = 22;
export const PANEL_MAX_VH = 85;
export const PANEL_START_VH = 34;
export const STICK_MARGIN_PX = 60;

/** The panel height after dragging from startY to currentY (dragging up makes it taller). */
export function draggedHeight(
  startHeight: number,
  startY: number,
  currentY: number,
  windowHeight: number,
): number {
  const next = startHeight + ((startY - currentY) / windowHeight) * 100;
  return Math.min(PANEL_MAX_VH, Math.max(PANEL_MIN_VH, next));
}

/** Whether new text should keep the panel scrolled to its bottom. */
export function isNearBottom(
  scrollHeight: number,
  scrollTop: number,
  clientHeight: number,
): boolean {
  return scrollHeight - (scrollTop + clientHeight) <= STICK_MARGIN_PX;
}

export function TranscriptPanel(props: {
  finalText: string;
  interimText: string;
  notice: string | null;
}) {
  const [height, setHeight] = useState(PANEL_START_VH);
  const drag = useRef<{ y: number; height: number } | null>(null);
  const stick = useRef(true);
  const body = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const el = body.current;
    if (el && stick.current) el.scrollTop = el.scrollHeight;
  }, [props.finalText, props.interimText]);

  const down = (e: PointerEvent<HTMLDivElement>) => {
    e.preventDefault();
    e.currentTarget.setPointerCapture?.(e.pointerId);
    drag.current = { y: e.clientY, height };
  };
  const move = (e: PointerEvent<HTMLDivElement>) => {
    if (!drag.current) return;
    setHeight(
      draggedHeight(
        drag.current.height,
        drag.current.y,
        e.clientY,
        window.innerHeight,
      ),
    );
  };
  const up = (e: PointerEvent<HTMLDivElement>) => {
    e.currentTarget.releasePointerCapture?.(e.pointerId);
    drag.current = null;
  };

  const hasText = props.finalText !== "" || props.interimText !== "";
  return (
    <section
      data-testid="transcript-panel"
      className="flex w-full flex-col rounded-t-3xl border-t border-app-border bg-white"
      style={{ height: `${height}vh` }}
    >
      <div
        data-testid="transcript-handle"
        onPointerDown={down}
        onPointerMove={move}
        onPointerUp={up}
        onPointerCancel={up}
        className="flex cursor-row-resize justify-center py-2"
      >
        <span className="h-1.5 w-12 rounded-full bg-gray-300" />
      </div>
      <div className="flex items-center gap-2 px-5">
        <h3 className="font-semibold">Live Transcript</h3>
        {props.notice && (
          <span className="flex items-center gap-1 text-xs text-[#B45309]">
            <TriangleAlert size={12} />
            {props.notice}
          </span>
        )}
      </div>
      <div
        ref={body}
        data-testid="transcript-body"
        onScroll={(e) => {
          const el = e.currentTarget;
          stick.current = isNearBottom(
            el.scrollHeight,
            el.scrollTop,
            el.clientHeight,
          );
        }}
        className="flex-1 overflow-y-auto px-5 pb-4 pt-2 text-sm leading-relaxed"
      >
        {hasText ? (
          <p>
            {props.finalText}{" "}
            <span className="text-[#9CA3AF]">{props.interimText}</span>
          </p>
        ) : (
          <p className="text-app-text-muted">
            Live transcript will appear here once recording starts.
          </p>
        )}
      </div>
    </section>
  );
}
