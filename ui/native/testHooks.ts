import { injected, installBridge } from "./bridge";
import { Channel } from "./channel";
import { emit, emitTo, listen } from "./event";
import { invoke } from "./invoke";

/** The shell runs under test automation. */
export function pageTestMode(): boolean {
  return injected().testMode === true;
}

/** When the shell runs under test automation, the end-to-end tests reach the page's IPC here. */
export function exposeTestHooks(): void {
  installBridge();
  if (!injected().testMode) return;
  (window as unknown as { __tn: unknown }).__tn = {
    invoke,
    Channel,
    emit,
    emitTo,
    listen,
    label: injected().label,
  };
}
