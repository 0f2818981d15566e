import { useEffect, useRef } from "react";

/**
 * Calls `onNear` when the marker comes within 200 px of view, while `active`. The observer is made
 * again when `generation` changes (a page arrived), so a marker still in view asks again.
 */
export function useNearEnd(
  active: boolean,
  generation: number,
  onNear: () => void,
) {
  const marker = useRef<HTMLDivElement | null>(null);
  const callback = useRef(onNear);
  callback.current = onNear;
  useEffect(() => {
    const element = marker.current;
    if (!active || !element) return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) callback.current();
      },
      { rootMargin: "200px" },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [active, generation]);
  return marker;
}
