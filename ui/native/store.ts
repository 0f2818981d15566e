import { invoke } from "./invoke";

/** One settings file kept by the shell's store service (saved automatically after changes). */
export class Store {
  private constructor(readonly path: string) {}

  /** Opens (or creates) the store file; relative paths live in the application's data folder. */
  static async load(path: string): Promise<Store> {
    await invoke("plugin:store|load", { path });
    return new Store(path);
  }

  /** The stored value, or undefined when the key is missing. */
  async get<T = unknown>(key: string): Promise<T | undefined> {
    const [value, exists] = await invoke<[unknown, boolean]>(
      "plugin:store|get",
      { path: this.path, key },
    );
    return exists ? (value as T) : undefined;
  }

  async set(key: string, value: unknown): Promise<void> {
    await invoke("plugin:store|set", {
      path: this.path,
      key,
      value: value === undefined ? null : value,
    });
  }

  /** Removes the key; true when it was there. */
  async delete(key: string): Promise<boolean> {
    return invoke<boolean>("plugin:store|delete", { path: this.path, key });
  }

  async has(key: string): Promise<boolean> {
    return invoke<boolean>("plugin:store|has", { path: this.path, key });
  }

  async save(): Promise<void> {
    await invoke("plugin:store|save", { path: this.path });
  }
}

export const SETTINGS_FILE = "zorvane-desktop.json";

let opened: Promise<Store> | null = null;

/** The page's one opened settings store; a failed opening is retried by the next call. */
export function getSettingsStore(): Promise<Store> {
  if (opened) return opened;
  const attempt = Store.load(SETTINGS_FILE);
  opened = attempt;
  attempt.catch(() => {
    if (opened === attempt) opened = null;
  });
  return attempt;
}

/** Key access to the settings file; failures reach the caller. */
export const settingsStore = {
  async get<T = unknown>(key: string): Promise<T | undefined> {
    return (await getSettingsStore()).get<T>(key);
  },
  async set(key: string, value: unknown): Promise<void> {
    await (await getSettingsStore()).set(key, value);
  },
  async delete(key: string): Promise<void> {
    await (await getSettingsStore()).delete(key);
  },
};

/** Forgets the opened store (tests). */
export function resetSettingsStoreForTest(): void {
  opened = null;
}
