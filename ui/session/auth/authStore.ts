import { create } from "zustand";
import { credentialStore } from "../../native/credentialStore";
import { settingsStore } from "../../native/store";
import { isRecord } from "../api/apiErrorBody";
import { queryClient } from "../api/queryClient";
import { connectServiceSession } from "../api/serviceSession";
import { useLanguageStore } from "../language/languageStore";
import { fetchUserData } from "./authApi";
import { inSessionOrder } from "./sessionWrites";
import { runSignOutResets } from "./signOutResets";
import {
  SIGNED_OUT_KEY,
  deleteStoredToken,
  isMarkedSignedOut,
  markSignedOut,
} from "./tokenRemoval";
import type { UserData } from "./userData";

export const USER_KEY = "user";

interface AuthState {
  token: string | null;
  user: UserData | null;
  hydrated: boolean;
  /** True while a sign-out is deleting the session (a hung keyring can take half a minute). */
  signingOut: boolean;
  hydrate: () => Promise<void>;
  login: (token: string, user: UserData) => Promise<void>;
  logout: () => Promise<void>;
  refreshUser: () => Promise<void>;
  updateUser: (partial: Partial<UserData>) => Promise<void>;
  setToken: (token: string) => Promise<void>;
}

// Bumped by every sign-in and sign-out, so that a slower hydrate cannot overwrite what they set.
let sessionGeneration = 0;

// The sign-out under way; a second request joins it instead of starting another.
let runningSignOut: Promise<void> | null = null;

function rejectionOf(result: PromiseSettledResult<unknown>): unknown {
  return result.status === "rejected" ? result.reason : undefined;
}

export const useAuthStore = create<AuthState>((set, get) => ({
  token: null,
  user: null,
  hydrated: false,
  signingOut: false,

  async hydrate() {
    const generation = sessionGeneration;
    const [userResult, markResult] = await Promise.allSettled([
      settingsStore.get<UserData>(USER_KEY),
      isMarkedSignedOut(),
    ]);
    if (userResult.status === "rejected") {
      console.error(
        "[auth] could not read the cached user:",
        userResult.reason,
      );
    }
    // A token that a sign-out could not delete signs nobody in: the keyring is not even asked.
    const signedOut = markResult.status === "fulfilled" && markResult.value;
    const [tokenResult] = signedOut
      ? [{ status: "fulfilled", value: null } as const]
      : await Promise.allSettled([credentialStore.get()]);
    if (tokenResult.status === "rejected") {
      console.error(
        "[auth] could not read the session token; starting signed out:",
        tokenResult.reason,
      );
    }
    const token =
      tokenResult.status === "fulfilled" && tokenResult.value
        ? tokenResult.value
        : null;
    const user =
      userResult.status === "fulfilled" && isRecord(userResult.value)
        ? userResult.value
        : null;
    if (generation !== sessionGeneration) {
      set({ hydrated: true });
      return;
    }
    try {
      await useLanguageStore.getState().hydrate(user?.id ?? null);
    } catch (error) {
      console.error("[auth] language hydrate failed (non-fatal):", error);
    }
    if (generation !== sessionGeneration) {
      set({ hydrated: true });
      return;
    }
    set({ token, user, hydrated: true });
  },

  async login(token, user) {
    const started = sessionGeneration;
    await inSessionOrder(async () => {
      const [tokenResult, userResult, markResult] = await Promise.allSettled([
        credentialStore.set(token),
        settingsStore.set(USER_KEY, user),
        settingsStore.delete(SIGNED_OUT_KEY),
      ]);
      const failure =
        rejectionOf(tokenResult) ??
        rejectionOf(userResult) ??
        rejectionOf(markResult);
      if (
        tokenResult.status === "rejected" ||
        userResult.status === "rejected" ||
        markResult.status === "rejected"
      ) {
        // Never leave half a session behind: take back whichever write went through.
        if (tokenResult.status === "fulfilled") {
          await credentialStore.delete().catch((error: unknown) => {
            console.error(
              "[auth] could not undo the stored token after a failed sign-in:",
              error,
            );
          });
        }
        if (userResult.status === "fulfilled") {
          await settingsStore.delete(USER_KEY).catch((error: unknown) => {
            console.error(
              "[auth] could not undo the cached user after a failed sign-in:",
              error,
            );
          });
        }
        throw failure;
      }
    });
    // Signed out (or in again) while the writes ran: that session's writes come after these, so
    // this one must not take over the page either.
    if (started !== sessionGeneration) return;
    const generation = ++sessionGeneration;
    await useLanguageStore.getState().hydrate(user.id ?? null);
    if (generation !== sessionGeneration) return;
    set({ token, user });
  },

  logout() {
    if (runningSignOut) return runningSignOut;
    const signOut = (async () => {
      sessionGeneration++;
      set({ signingOut: true });
      try {
        await inSessionOrder(async () => {
          const [tokenResult, userResult] = await Promise.allSettled([
            deleteStoredToken(),
            settingsStore.delete(USER_KEY),
          ]);
          if (userResult.status === "rejected") {
            console.error(
              "[auth] could not delete the cached user (non-fatal):",
              userResult.reason,
            );
          }
          if (tokenResult.status === "rejected") {
            console.error(
              "[auth] could not delete the stored session token:",
              tokenResult.reason,
            );
            await markSignedOut(tokenResult.reason);
          }
        });
        set({ token: null, user: null });
        queryClient.clear();
        useLanguageStore.getState().reset();
        runSignOutResets();
      } finally {
        runningSignOut = null;
        set({ signingOut: false });
      }
    })();
    runningSignOut = signOut;
    return signOut;
  },

  async refreshUser() {
    const { token, user } = get();
    if (!token || !user) return;
    try {
      const answer = await fetchUserData();
      const current = get();
      // Signed out or signed in as someone else meanwhile: this answer belongs to no one now.
      if (current.token !== token || !current.user) return;
      const merged: UserData = {
        ...current.user,
        ...(isRecord(answer) ? answer : {}),
      };
      if (!(await writeUser(merged))) return;
      set({ user: merged });
    } catch (error) {
      console.warn("[auth] refreshUser failed (non-fatal):", error);
    }
  },

  async updateUser(partial) {
    const user = get().user;
    if (!user) return;
    const merged: UserData = { ...user, ...partial };
    if (!(await writeUser(merged))) return;
    set({ user: merged });
  },

  async setToken(token) {
    // A sign-out under way has deleted, or is deleting, what this would write back.
    if (!get().token || runningSignOut) return;
    // A sign-out asked for meanwhile deletes the token after this write and then clears memory.
    await inSessionOrder(() => credentialStore.set(token));
    set({ token });
  },
}));

// The service client sends this session's token, and a 401 answered for that token ends it.
connectServiceSession({
  token: () => useAuthStore.getState().token,
  user: () => useAuthStore.getState().user,
  signingOut: () => useAuthStore.getState().signingOut,
  signOut: () => useAuthStore.getState().logout(),
});

/** Writes the cached user; false (nothing written) while a sign-out is under way. */
async function writeUser(user: UserData): Promise<boolean> {
  if (runningSignOut) return false;
  await inSessionOrder(() => settingsStore.set(USER_KEY, user));
  return true;
}
