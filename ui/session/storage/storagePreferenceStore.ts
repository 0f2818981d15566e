import { create } from "zustand";
import { settingsStore } from "../../native/store";
import { isStorageLocation, type StorageLocation } from "./storageLocation";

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
        const stored = await settingsStore.get<unknown>(STORAGE_PREFERENCE_KEY);
        // Anything but the four known places (a damaged or foreign value) keeps recordings here.
        set({ preference: isStorageLocation(stored) ? stored : "local" });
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
