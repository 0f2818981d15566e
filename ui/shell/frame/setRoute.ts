/** Moves the window's page to a route of the hash router from outside React. */
export function setRoute(path: string): void {
  window.location.hash = path;
}
