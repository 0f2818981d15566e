import { create } from "zustand";
import { settingsStore } from "../../native/store";
import type { StorageLocation } from "./storageLocation";

export const STORAGE_PREFERENCE_KEY = "storagePreference";

interface StoragePreferenceState {
  preference: StorageLocation;
  hydrate: () => Promise<void>;
  setPreference: (location: StorageLocation) => Promise<void>;
}

/** The user's chosen save location on this computer (shared by every account, kept at sign-out). */
export const useStoragePreferenceStore = create<StoragePreferenceState>(
  (set) => ({
    preference: "local",

    async hydrate() {
      try {
        const stored = await settingsStore.get<StorageLocation>(
          STORAGE_PREFERENCE_KEY,
        );
        set({
          preference: typeof stored === "string" && stored ? stored : "local",
        });
      } catch (error) {
        console.error(
          "[storage] could not read the storage preference; using this device:",
          error,
        );
        set({ preference: "local" });
      }
    },

    async setPreference(location) {
      await settingsStore.set(STORAGE_PREFERENCE_KEY, location);
      set({ preference: location });
    },
  }),
);
