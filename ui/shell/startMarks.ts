// Named points of the page's start, kept as performance marks (once each) for the page-start
// benchmark (bench/pages) to read back.
const marked = new Set<string>();

export function markStart(name: string): void {
  if (marked.has(name) || typeof performance?.mark !== "function") return;
  marked.add(name);
  performance.mark(`tn:${name}`);
}

/** Marks `name` when the frame that follows this moment is drawn. */
export function markNextFrame(name: string): void {
  if (marked.has(name) || typeof requestAnimationFrame !== "function") return;
  requestAnimationFrame(() => markStart(name));
}
