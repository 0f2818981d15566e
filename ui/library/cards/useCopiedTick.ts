import { useCallback, useEffect, useRef, useState } from "react";

/** A "copied" mark that clears itself after `ms`; a new copy restarts the time. */
export function useCopiedTick(ms: number): [boolean, () => void] {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );
  const mark = useCallback(() => {
    if (timer.current) clearTimeout(timer.current);
    setCopied(true);
    timer.current = setTimeout(() => setCopied(false), ms);
  }, [ms]);
  return [copied, mark];
}

/** Copies text to the clipboard, marking the tick on success. */
export async function copyText(text: string, mark: () => void): Promise<void> {
  await navigator.clipboard.writeText(text);
  mark();
}
