import { invoke } from "./invoke";

/** The operating system's credential store entry that holds the session token. */
export const credentialStore = {
  /** The token, or null when the entry is missing. */
  async get(): Promise<string | null> {
    const value = await invoke<string | null>(
      "plugin:credential-store|get",
      {},
    );
    return typeof value === "string" ? value : null;
  },
  async set(value: string): Promise<void> {
    await invoke("plugin:credential-store|set", { value });
  },
  /** Removes the entry; removing a missing entry succeeds. */
  async delete(): Promise<void> {
    await invoke("plugin:credential-store|delete", {});
  },
};
