const SCROLLING = new Set(["auto", "scroll", "hidden"]);

/** The nearest ancestor that clips vertically, or null for the window. */
export function scrollContainerOf(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    if (SCROLLING.has(getComputedStyle(node).overflowY)) return node;
  }
  return null;
}

/** Below when the menu (plus 4 px) fits under the button, else above when it fits there, else below. */
export function menuOpensAbove(
  button: DOMRect,
  menuHeight: number,
  container: { top: number; bottom: number },
): boolean {
  const needed = menuHeight + 4;
  if (container.bottom - button.bottom >= needed) return false;
  return button.top - container.top >= needed;
}
