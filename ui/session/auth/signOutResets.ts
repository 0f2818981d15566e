// Stores of later subsystems that a sign-out must reset. They register here so that the session
// does not depend on them; sign-out runs them in this fixed order after the language store.

export type SignOutResetName = "upload" | "recording";

const ORDER: readonly SignOutResetName[] = ["upload", "recording"];
const resets = new Map<SignOutResetName, () => void>();

export function registerSignOutReset(
  name: SignOutResetName,
  reset: () => void,
): void {
  resets.set(name, reset);
}

export function runSignOutResets(): void {
  for (const name of ORDER) {
    const reset = resets.get(name);
    if (!reset) continue;
    try {
      reset();
    } catch (error) {
      console.error(
        `[auth] resetting the ${name} store failed (non-fatal):`,
        error,
      );
    }
  }
}
