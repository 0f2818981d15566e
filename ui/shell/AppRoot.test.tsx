import {
  act,
  fireEvent,
  render,
  screen,
  waitFor,
} from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetSettingsStoreForTest } from "../native/store";
import { installFakeShell, type FakeShell } from "../native/testing/fakeShell";
import { useAuthStore } from "../session/auth/authStore";
import { SIGNING_OUT_TEXT } from "../session/auth/SigningOutNotice";
import { AppRoot, type AppRootProps } from "./AppRoot";
import { showAlert, useAlertStore } from "../common/alerts/alertStore";
import { resetStartupForTest } from "./frame/startup";
import type { RecordingStatus } from "../common/windows/recordingStatus";
import type { ScreenTable } from "./frame/routes";

let shell: FakeShell;
const originalOpen = window.open;

function setLabel(label: string): void {
  window.__TN_IPC__ = { label, queue: [] };
}

function Named(name: string) {
  return function Screen() {
    return <p>{name}</p>;
  };
}

const screens: Partial<ScreenTable> = {
  LoginScreen: Named("login screen"),
  HomeScreen: Named("home screen"),
  MyRecordingsScreen: Named("history screen"),
  RecordingScreen: Named("recording screen"),
  ContactUsScreen: Named("contact screen"),
  FloaterWidget: Named("floater widget"),
};

function start(path: string, props: AppRootProps = {}) {
  window.location.hash = path;
  return render(<AppRoot screens={screens} {...props} />);
}

beforeEach(() => {
  shell = installFakeShell();
  shell.answers.set("notification|is_permission_granted", () => false);
  shell.answers.set("notification|request_permission", () => "granted");
  resetSettingsStoreForTest();
  resetStartupForTest();
  setLabel("main");
  useAuthStore.setState({ token: null, user: null, hydrated: false });
  useAlertStore.setState({ queue: [] });
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(() => {
  shell.restore();
  window.open = originalOpen;
  vi.restoreAllMocks();
});

describe("sign-in guard", () => {
  it("with a stored token shows home once hydrated", async () => {
    shell.credential.value = "tok";
    shell.settings.set("user", { id: 1 });
    start("#/");
    await screen.findByText("home screen");
  });

  it("draws nothing before hydration", () => {
    shell.credential.value = "tok";
    // Hydration reads the stores asynchronously, so it has not finished during the first drawing.
    start("#/");
    expect(screen.queryByText("home screen")).toBeNull();
    expect(screen.queryByText("login screen")).toBeNull();
  });

  it("without a token replaces the entry with /login", async () => {
    start("#/");
    const before = window.history.length;
    await screen.findByText("login screen");
    expect(window.location.hash).toBe("#/login");
    expect(window.history.length).toBe(before);
  });

  it("a sign-out sends the window to /login", async () => {
    shell.credential.value = "tok";
    start("#/");
    await screen.findByText("home screen");
    await act(() => useAuthStore.getState().logout());
    await screen.findByText("login screen");
  });

  it("a slow sign-out covers the main window with its notice until it ends", async () => {
    shell.credential.value = "tok";
    start("#/");
    await screen.findByText("home screen");
    const release = shell.hold("credential-store|delete");
    let signingOut: Promise<void> = Promise.resolve();
    act(() => {
      signingOut = useAuthStore.getState().logout();
    });
    expect(screen.getByRole("status").textContent).toBe(SIGNING_OUT_TEXT);
    release();
    await act(() => signingOut);
    expect(screen.queryByText(SIGNING_OUT_TEXT)).toBeNull();
    await screen.findByText("login screen");
  });
});

describe("recording redirect", () => {
  function withStatus(status: RecordingStatus): AppRootProps {
    return { services: { useRecordingStatus: () => status } };
  }

  beforeEach(() => {
    shell.credential.value = "tok";
  });

  it("holds the main window on /recording while a recording is under review", async () => {
    start("#/history", withStatus("reviewing"));
    await screen.findByText("recording screen");
    expect(window.location.hash).toBe("#/recording");
  });

  it("leaves /contact-us alone", async () => {
    start("#/contact-us", withStatus("recording"));
    await screen.findByText("contact screen");
  });

  it.each([
    ["main", "idle"],
    ["floater", "recording"],
  ] as const)(
    "does not redirect the %s window while %s",
    async (label, status) => {
      setLabel(label);
      start("#/history", withStatus(status));
      await screen.findByText("history screen");
    },
  );

  /**
   * Records the history changes from now on ("pushState #/path") and, as WebKit does, refuses them
   * past a bound, so that a loop of redirects ends on the error page instead of running for ever.
   */
  function watchHistory(): string[] {
    const changes: string[] = [];
    for (const method of ["pushState", "replaceState"] as const) {
      const original = window.history[method].bind(window.history);
      vi.spyOn(window.history, method).mockImplementation(
        (state: unknown, unused: string, url?: string | URL | null) => {
          if (changes.length >= 50)
            throw new DOMException(
              `Attempt to use history.${method}() more than 50 times`,
              "SecurityError",
            );
          changes.push(
            `${method} ${new URL(url ?? "", window.location.href).hash}`,
          );
          original(state, unused, url);
        },
      );
    }
    return changes;
  }

  /** Starts signed in on the recording screen, then signs out while `status` lasts. */
  async function signOutWhile(status: RecordingStatus): Promise<string[]> {
    start("#/recording", withStatus(status));
    await screen.findByText("recording screen");
    const changes = watchHistory();
    await act(() => useAuthStore.getState().logout());
    // Whatever the sign-out's drawing set off has run by now.
    await act(async () => undefined);
    return changes;
  }

  it.each(["recording", "stopping", "finalizing"] as const)(
    "a sign-out while %s moves the main window to /login once, and it stays there",
    async (status) => {
      const changes = await signOutWhile(status);
      expect(screen.queryByText("Something went wrong")).toBeNull();
      expect(screen.getByText("login screen")).toBeInTheDocument();
      expect(window.location.hash).toBe("#/login");
      expect(changes).toEqual(["replaceState #/login"]);
    },
  );

  it("signing in again while the recording still finishes brings the window back to /recording", async () => {
    const changes = await signOutWhile("stopping");
    await act(() => useAuthStore.getState().login("tok2", { id: 1 }));
    await screen.findByText("recording screen");
    expect(window.location.hash).toBe("#/recording");
    expect(changes).toEqual(["replaceState #/login", "pushState #/recording"]);
  });
});

describe("alerts", () => {
  it.each([
    ["main", 1],
    ["floater", 0],
  ])("%s window shows %i alert dialogs", async (label, count) => {
    setLabel(label);
    start("#/floater");
    await screen.findByText("floater widget");
    act(() =>
      showAlert({
        type: "warning",
        title: "Heads up",
        message: "m",
        buttons: [],
      }),
    );
    expect(screen.queryAllByRole("alertdialog")).toHaveLength(count);
  });
});

describe("screens", () => {
  it("loads a screen's own code when its route is first drawn", async () => {
    window.location.hash = "#/login";
    render(<AppRoot />);
    expect(
      await screen.findByRole("button", { name: "Sign In" }),
    ).toBeInTheDocument();
  });
});

describe("error boundary", () => {
  it("shows the failure and draws again on Try again", async () => {
    let fail = true;
    function Fragile() {
      if (fail) throw new Error("Screen exploded");
      return <p>recovered</p>;
    }
    window.location.hash = "#/login";
    render(<AppRoot screens={{ LoginScreen: Fragile }} />);
    expect(screen.getByText("Something went wrong")).toBeInTheDocument();
    expect(screen.getByText("Screen exploded")).toBeInTheDocument();
    expect(console.error).toHaveBeenCalledWith(
      "[error-boundary]",
      expect.any(Error),
      expect.any(String),
    );
    fireEvent.click(screen.getByText("Try again"));
    expect(screen.getByText("Something went wrong")).toBeInTheDocument();
    fail = false;
    fireEvent.click(screen.getByText("Try again"));
    expect(screen.getByText("recovered")).toBeInTheDocument();
  });
});

describe("start-up", () => {
  function recordingHooks(order: string[]) {
    const step = (name: string) => () => {
      order.push(name);
    };
    return {
      initRecordingWindowSync: step("bridge"),
      initShareLinks: step("share"),
      initActionItemLinks: step("actionItems"),
      startPendingSync: step("pendingSync"),
      installCloseHandler: async () => {
        order.push("close");
        throw new Error("no close handler");
      },
      watchMainMinimize: (condition: () => boolean) => {
        order.push(`watch:${condition()}`);
      },
      setupTray: async () => {
        order.push("tray");
        throw new Error("no tray");
      },
    };
  }

  it("the main window runs every step once, in order, and goes on past failures", async () => {
    const order: string[] = [];
    const hooks = recordingHooks(order);
    const { unmount } = start("#/login", { startup: hooks });
    await screen.findByText("login screen");
    unmount();
    start("#/login", { startup: hooks });
    expect(order).toEqual([
      "bridge",
      "share",
      "actionItems",
      "pendingSync",
      "close",
      "watch:false",
      "tray",
    ]);
    await waitFor(() =>
      expect(
        shell.callsTo("plugin:notification|request_permission"),
      ).toHaveLength(1),
    );
    expect(console.error).toHaveBeenCalledWith(
      "[tray] setup failed (non-fatal):",
      expect.any(Error),
    );
    expect(shell.callsTo("plugin:credential-store|get")).toHaveLength(1);
    const storageReads = shell
      .callsTo("plugin:store|get")
      .filter((c) => (c.args as { key: string }).key === "storagePreference");
    expect(storageReads).toHaveLength(1);
  });

  it("the floater hydrates and mirrors only", async () => {
    setLabel("floater");
    const order: string[] = [];
    start("#/floater", { startup: recordingHooks(order) });
    await screen.findByText("floater widget");
    expect(order).toEqual(["bridge"]);
    await waitFor(() =>
      expect(
        shell
          .callsTo("plugin:store|get")
          .map((c) => (c.args as { key: string }).key),
      ).toEqual(expect.arrayContaining(["user", "storagePreference"])),
    );
    expect(
      shell.callsTo("plugin:notification|is_permission_granted"),
    ).toHaveLength(0);
    expect(window.open).toBe(originalOpen);
  });

  it("a failed notification request is logged and start-up goes on", async () => {
    shell.failing.set("notification|is_permission_granted", "no daemon");
    start("#/login");
    await screen.findByText("login screen");
    await waitFor(() =>
      expect(console.error).toHaveBeenCalledWith(
        "[notifications] permission request failed (non-fatal):",
        "no daemon",
      ),
    );
  });

  it("new-window requests go to the system browser", async () => {
    start("#/login");
    await screen.findByText("login screen");
    expect(window.open("")).toBeNull();
    expect(window.open(new URL("https://example.com/a"))).toBeNull();
    await waitFor(() =>
      expect(
        shell.callsTo("plugin:opener|open_url").map((c) => c.args),
      ).toEqual([{ url: "https://example.com/a" }]),
    );
  });
});
