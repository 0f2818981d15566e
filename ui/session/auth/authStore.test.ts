import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetSettingsStoreForTest } from "../../native/store";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import { queryClient } from "../api/queryClient";
import { useLanguageStore } from "../language/languageStore";
import { useAuthStore } from "./authStore";
import { registerSignOutReset } from "./signOutResets";
import { SIGNED_OUT_KEY, TOKEN_DELETE_ATTEMPTS } from "./tokenRemoval";
import { useAlertStore } from "../../common/alerts/alertStore";

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
  resetSettingsStoreForTest();
  useAuthStore.setState({ token: null, user: null, hydrated: false });
  useLanguageStore.setState({
    language: "english",
    userId: null,
    hydrated: false,
  });
  useAlertStore.setState({ queue: [] });
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});
afterEach(() => {
  shell.restore();
  vi.restoreAllMocks();
});

describe("hydrate", () => {
  it("takes the stored token, the cached user and that user's language", async () => {
    shell.credential.value = "tok";
    shell.settings.set("user", { id: 4, email: "a@b.c" });
    shell.settings.set("preferredLanguage:4", "dutch");
    await useAuthStore.getState().hydrate();
    expect(useAuthStore.getState()).toMatchObject({
      token: "tok",
      user: { id: 4 },
      hydrated: true,
    });
    expect(useLanguageStore.getState().language).toBe("dutch");
  });

  it("a cached user without a token stays signed out", async () => {
    shell.settings.set("user", { id: 4 });
    await useAuthStore.getState().hydrate();
    expect(useAuthStore.getState()).toMatchObject({
      token: null,
      user: { id: 4 },
      hydrated: true,
    });
  });

  it.each([
    [
      "credential store",
      "credential-store|get",
      { token: null, user: { id: 1 } },
    ],
    ["settings file", "store|get", { token: "tok", user: null }],
    ["settings file opening", "store|load", { token: "tok", user: null }],
  ])(
    "ends hydrated when the %s cannot be read",
    async (_label, op, expected) => {
      shell.credential.value = "tok";
      shell.settings.set("user", { id: 1 });
      shell.failing.set(op, "unavailable");
      await useAuthStore.getState().hydrate();
      expect(useAuthStore.getState()).toMatchObject({
        ...expected,
        hydrated: true,
      });
    },
  );

  it("does not overwrite a sign-in that finished first", async () => {
    const hydrating = useAuthStore.getState().hydrate();
    await useAuthStore.getState().login("new", { id: 2 });
    await hydrating;
    expect(useAuthStore.getState()).toMatchObject({
      token: "new",
      user: { id: 2 },
      hydrated: true,
    });
  });
});

describe("login", () => {
  it("stores token and user and sets the session", async () => {
    await useAuthStore.getState().login("tok", { id: 8, name: "N" });
    expect(shell.credential.value).toBe("tok");
    expect(shell.settings.get("user")).toEqual({ id: 8, name: "N" });
    expect(useAuthStore.getState()).toMatchObject({
      token: "tok",
      user: { id: 8 },
    });
    expect(useLanguageStore.getState().userId).toBe("8");
  });

  it.each([
    ["the user write fails", "store|set"],
    ["the token write fails", "credential-store|set"],
  ])("undoes a half-written sign-in when %s", async (_label, op) => {
    shell.failing.set(op, "write failed");
    await expect(useAuthStore.getState().login("tok", { id: 8 })).rejects.toBe(
      "write failed",
    );
    expect(shell.credential.value).toBeNull();
    expect(shell.settings.has("user")).toBe(false);
    expect(useAuthStore.getState()).toMatchObject({ token: null, user: null });
  });
});

describe("logout", () => {
  it("clears storage, session, cache and the dependent stores in order", async () => {
    const order: string[] = [];
    registerSignOutReset("recording", () => order.push("recording"));
    registerSignOutReset("upload", () => order.push("upload"));
    await useAuthStore.getState().login("tok", { id: 1 });
    queryClient.setQueryData(["stats"], { used: 1 });
    await useLanguageStore.getState().setLanguage("thai");
    await useAuthStore.getState().logout();
    expect(shell.credential.value).toBeNull();
    expect(shell.settings.has("user")).toBe(false);
    expect(useAuthStore.getState()).toMatchObject({ token: null, user: null });
    expect(queryClient.getQueryData(["stats"])).toBeUndefined();
    expect(useLanguageStore.getState()).toMatchObject({
      language: "english",
      userId: null,
    });
    expect(order).toEqual(["upload", "recording"]);
  });

  it("signs out when the token cannot be deleted, marks it unusable and tells the user", async () => {
    await useAuthStore.getState().login("tok", { id: 1 });
    queryClient.setQueryData(["stats"], { used: 1 });
    shell.failing.set("credential-store|delete", "keyring locked");
    await expect(useAuthStore.getState().logout()).resolves.toBeUndefined();
    expect(shell.callsTo("plugin:credential-store|delete")).toHaveLength(
      TOKEN_DELETE_ATTEMPTS,
    );
    expect(useAuthStore.getState()).toMatchObject({ token: null, user: null });
    expect(queryClient.getQueryData(["stats"])).toBeUndefined();
    expect(shell.credential.value).toBe("tok");
    expect(shell.settings.get(SIGNED_OUT_KEY)).toBe(true);
    expect(useAlertStore.getState().queue).toEqual([
      expect.objectContaining({
        type: "error",
        title: "Sign-Out Incomplete",
        message: expect.stringContaining(
          "could not be removed from the system keyring (keyring locked). TavroNotes will not use it again",
        ),
      }),
    ]);
  });

  it("a deletion that works on a later attempt leaves no mark and no alert", async () => {
    await useAuthStore.getState().login("tok", { id: 1 });
    let failures = TOKEN_DELETE_ATTEMPTS - 1;
    shell.failing.set("credential-store|delete", "busy");
    shell.onCall = (op) => {
      if (op === "credential-store|delete" && --failures === 0)
        shell.failing.delete(op);
    };
    await useAuthStore.getState().logout();
    expect(shell.credential.value).toBeNull();
    expect(shell.settings.has(SIGNED_OUT_KEY)).toBe(false);
    expect(useAlertStore.getState().queue).toEqual([]);
  });

  it("when not even the mark can be written, the alert says the session may come back", async () => {
    await useAuthStore.getState().login("tok", { id: 1 });
    shell.failing.set("credential-store|delete", "keyring locked");
    shell.failing.set("store|set", "disk full");
    await useAuthStore.getState().logout();
    expect(useAuthStore.getState().token).toBeNull();
    expect(useAlertStore.getState().queue[0].message).toMatch(
      /may sign you in again when TavroNotes starts/,
    );
  });

  it("the next start honours the mark, and a new sign-in clears it", async () => {
    shell.credential.value = "left-behind";
    shell.settings.set("user", { id: 1 });
    shell.settings.set(SIGNED_OUT_KEY, true);
    await useAuthStore.getState().hydrate();
    expect(useAuthStore.getState()).toMatchObject({
      token: null,
      hydrated: true,
    });
    // A locked keyring would only prompt for nothing.
    expect(shell.callsTo("plugin:credential-store|get")).toHaveLength(0);

    await useAuthStore.getState().login("fresh", { id: 2 });
    expect(shell.settings.has(SIGNED_OUT_KEY)).toBe(false);
    useAuthStore.setState({ token: null, user: null, hydrated: false });
    resetSettingsStoreForTest();
    await useAuthStore.getState().hydrate();
    expect(useAuthStore.getState()).toMatchObject({
      token: "fresh",
      user: { id: 2 },
    });
  });

  it("a sign-in that cannot clear the mark is undone", async () => {
    shell.settings.set(SIGNED_OUT_KEY, true);
    shell.failing.set("store|delete", "disk full");
    await expect(useAuthStore.getState().login("tok", { id: 8 })).rejects.toBe(
      "disk full",
    );
    expect(shell.credential.value).toBeNull();
    expect(useAuthStore.getState().token).toBeNull();
  });
});

describe("user record updates", () => {
  it("refreshUser lays the answer over the cached user, nulls included", async () => {
    await useAuthStore.getState().login("tok", {
      id: 1,
      name: "Old",
      console_url: "https://x",
      kept: true,
    });
    const { apiClient } = await import("../api/apiClient");
    const get = vi.spyOn(apiClient, "get").mockResolvedValue({
      data: { data: { id: 1, name: "New", console_url: null } },
    });
    await useAuthStore.getState().refreshUser();
    expect(get).toHaveBeenCalledWith("/table/user_data", {});
    const expected = { id: 1, name: "New", console_url: null, kept: true };
    expect(useAuthStore.getState().user).toEqual(expected);
    expect(shell.settings.get("user")).toEqual(expected);
  });

  it("refreshUser failure keeps the cached user", async () => {
    await useAuthStore.getState().login("tok", { id: 1, name: "Old" });
    const { apiClient } = await import("../api/apiClient");
    vi.spyOn(apiClient, "get").mockRejectedValue(new Error("offline"));
    await useAuthStore.getState().refreshUser();
    expect(useAuthStore.getState().user).toEqual({ id: 1, name: "Old" });
  });

  it("refreshUser answer arriving after a sign-out is dropped", async () => {
    await useAuthStore.getState().login("tok", { id: 1, name: "Old" });
    const { apiClient } = await import("../api/apiClient");
    let answer: (v: unknown) => void = () => undefined;
    vi.spyOn(apiClient, "get").mockReturnValue(
      new Promise((resolve) => (answer = resolve)),
    );
    const refreshing = useAuthStore.getState().refreshUser();
    await useAuthStore.getState().logout();
    answer({ data: { data: { id: 1, name: "New" } } });
    await refreshing;
    expect(useAuthStore.getState().user).toBeNull();
    expect(shell.settings.has("user")).toBe(false);
  });

  it("updateUser merges and persists; setToken is ignored while signed out", async () => {
    await useAuthStore.getState().setToken("sneaky");
    expect(shell.credential.value).toBeNull();
    expect(shell.callsTo("plugin:credential-store|set")).toHaveLength(0);
    await useAuthStore.getState().login("tok", { id: 1, tandc: false });
    await useAuthStore.getState().updateUser({ tandc: true });
    expect(shell.settings.get("user")).toEqual({ id: 1, tandc: true });
    await useAuthStore.getState().setToken("tok2");
    expect(shell.credential.value).toBe("tok2");
    expect(useAuthStore.getState().token).toBe("tok2");
  });
});

describe("a sign-out while another session write is under way", () => {
  const signedIn = { id: 1, name: "Ana", email: "ana@x.test" };
  // Each case starts its write, parked at a slow keyring or settings call, and signs out meanwhile.
  it.each([
    {
      during: "a slow setToken",
      parked: "credential-store|set",
      before: () => useAuthStore.getState().login("tok", signedIn),
      write: () => useAuthStore.getState().setToken("renewed"),
      signOut: "while parked",
    },
    {
      during: "login's keyring write",
      parked: "credential-store|set",
      before: async () => undefined,
      write: () => useAuthStore.getState().login("tok", signedIn),
      signOut: "while parked",
    },
    {
      during: "login's language load",
      parked: "store|get",
      before: async () => undefined,
      write: () => useAuthStore.getState().login("tok", signedIn),
      signOut: "while parked",
    },
    {
      during: "updateUser",
      parked: "credential-store|delete",
      before: () => useAuthStore.getState().login("tok", signedIn),
      write: () =>
        useAuthStore.getState().updateUser({ storage_setup_required: false }),
      signOut: "first",
    },
    {
      during: "refreshUser",
      parked: "credential-store|delete",
      before: async () => {
        await useAuthStore.getState().login("tok", signedIn);
        const { apiClient } = await import("../api/apiClient");
        vi.spyOn(apiClient, "get").mockResolvedValue({
          data: { data: { id: 1, name: "Ana B." } },
        });
      },
      write: () => useAuthStore.getState().refreshUser(),
      signOut: "first",
    },
    {
      during: "a setToken asked for after it began",
      parked: "credential-store|delete",
      before: () => useAuthStore.getState().login("tok", signedIn),
      write: () => useAuthStore.getState().setToken("renewed"),
      signOut: "first",
    },
  ])(
    "during $during leaves no token in memory or keyring and no user on disk",
    async ({ parked, before, write, signOut }) => {
      await before();
      const release = shell.hold(parked);
      const callsBefore = shell.callsTo(`plugin:${parked}`).length;
      const parkedCall = () =>
        vi.waitFor(() =>
          expect(shell.callsTo(`plugin:${parked}`).length).toBe(
            callsBefore + 1,
          ),
        );
      let writing: Promise<void>;
      let signingOut: Promise<void>;
      if (signOut === "first") {
        signingOut = useAuthStore.getState().logout();
        await parkedCall();
        writing = write();
      } else {
        writing = write();
        await parkedCall();
        signingOut = useAuthStore.getState().logout();
      }
      release();
      await Promise.allSettled([writing, signingOut]);
      expect(useAuthStore.getState()).toMatchObject({
        token: null,
        user: null,
      });
      expect(shell.credential.value).toBeNull();
      expect(shell.settings.has("user")).toBe(false);
    },
  );

  it("a second sign-out while one is running joins it and reports that it is working", async () => {
    await useAuthStore.getState().login("tok", { id: 1 });
    const release = shell.hold("credential-store|delete");
    const first = useAuthStore.getState().logout();
    const second = useAuthStore.getState().logout();
    await vi.waitFor(() =>
      expect(shell.callsTo("plugin:credential-store|delete")).toHaveLength(1),
    );
    expect(useAuthStore.getState().signingOut).toBe(true);
    release();
    await Promise.all([first, second]);
    expect(shell.callsTo("plugin:credential-store|delete")).toHaveLength(1);
    expect(useAuthStore.getState()).toMatchObject({
      token: null,
      signingOut: false,
    });
  });
});
