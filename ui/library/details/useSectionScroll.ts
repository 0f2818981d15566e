import { useEffect, useRef } from "react";

/**
 * Scrolls the element "section-<section>" into view, top at the top, once per visit: after the
 * content above it has settled (`ready`) and as soon as it is drawn. Later redraws (a rename, a
 * re-read) leave the scroll position to the user.
 */
export function useSectionScroll(
  visit: string,
  section: string | null,
  ready: boolean,
): void {
  const scrolled = useRef<string | null>(null);
  useEffect(() => {
    if (!section || !ready) return;
    const key = `${visit}\u0000${section}`;
    if (scrolled.current === key) return;
    const element = document.getElementById(`section-${section}`);
    if (!element) return;
    scrolled.current = key;
    element.scrollIntoView({ behavior: "smooth", block: "start" });
  });
}
