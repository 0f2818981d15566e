import { create } from "zustand";
import { settingsStore } from "../../native/store";
import { LANGUAGE_DEFAULT } from "./languages";

export const LEGACY_LANGUAGE_KEY = "preferredLanguage";

export function languageKey(userId: string): string {
  return `${LEGACY_LANGUAGE_KEY}:${userId}`;
}

interface LanguageState {
  language: string;
  userId: string | null;
  hydrated: boolean;
  hydrate: (userId?: string | number | null) => Promise<void>;
  setLanguage: (name: string) => Promise<void>;
  reset: () => void;
}

export const useLanguageStore = create<LanguageState>((set, get) => ({
  language: LANGUAGE_DEFAULT,
  userId: null,
  hydrated: false,

  async hydrate(rawId) {
    const id =
      rawId === null || rawId === undefined || rawId === ""
        ? null
        : String(rawId);
    set({ language: LANGUAGE_DEFAULT, userId: id, hydrated: id === null });
    if (id === null) return;
    try {
      if ((await settingsStore.get(LEGACY_LANGUAGE_KEY)) !== undefined) {
        await settingsStore.delete(LEGACY_LANGUAGE_KEY);
      }
      const stored = await settingsStore.get<string>(languageKey(id));
      // A later hydrate for another account wins over this one.
      if (get().userId === id)
        set({ language: stored ?? LANGUAGE_DEFAULT, hydrated: true });
    } catch (error) {
      console.error("[language] failed to load preferred language:", error);
      if (get().userId === id) set({ hydrated: true });
    }
  },

  async setLanguage(name) {
    set({ language: name });
    const userId = get().userId;
    if (!userId) {
      console.warn(
        "[language] no signed-in account; language kept for this session only",
      );
      return;
    }
    try {
      await settingsStore.set(languageKey(userId), name);
    } catch (error) {
      console.error("[language] failed to persist preferred language:", error);
    }
  },

  reset() {
    set({ language: LANGUAGE_DEFAULT, userId: null, hydrated: true });
  },
}));
