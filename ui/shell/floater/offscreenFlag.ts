/** Set while the main window is parked off-screen; the minimise watcher stays out of the way. */
let offscreenInProgress = false;

export function isOffscreenInProgress(): boolean {
  return offscreenInProgress;
}

export function setOffscreenInProgress(value: boolean): void {
  offscreenInProgress = value;
}
