import { useCallback, useEffect, useRef, useState } from "react";
import { DISCARD_CONFIRM_MS } from "./floaterLayout";

/** Two clicks within DISCARD_CONFIRM_MS discard; the first only asks for confirmation. */
export function useDiscardConfirm(onConfirmed: () => void): {
  confirming: boolean;
  click: () => void;
} {
  const [confirming, setConfirming] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const clearTimer = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };

  useEffect(() => clearTimer, []);

  const click = useCallback(() => {
    if (timer.current !== null) {
      clearTimer();
      setConfirming(false);
      onConfirmed();
      return;
    }
    setConfirming(true);
    timer.current = setTimeout(() => {
      timer.current = null;
      setConfirming(false);
    }, DISCARD_CONFIRM_MS);
  }, [onConfirmed]);

  return { confirming, click };
}
