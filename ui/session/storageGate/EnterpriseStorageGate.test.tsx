import { act, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deliverForTest } from "../../native/bridge";
import { resetSettingsStoreForTest } from "../../native/store";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import { apiClient } from "../api/apiClient";
import { useAuthStore } from "../auth/authStore";
import type { UserData } from "../auth/userData";
import { resetConsoleOpenerForTest } from "../storage/enterpriseConsole";
import { EnterpriseStorageGate } from "./EnterpriseStorageGate";
import { STORAGE_GATE_TEXT } from "./storageGateText";

const ADMIN: UserData = {
  id: 7,
  email: "setup@globex.test",
  effective_plan: "enterprise",
  is_enterprise_admin: true,
  storage_setup_required: true,
};

let shell: FakeShell;
let opened: string[];
let userRecord: () => UserData | Error;

beforeEach(() => {
  vi.useFakeTimers();
  resetSettingsStoreForTest();
  resetConsoleOpenerForTest();
  shell = installFakeShell();
  opened = [];
  shell.answers.set("opener|open_url", (args) => {
    opened.push(String(args.url));
    return null;
  });
  shell.answers.set("event|listen", () => null);
  shell.answers.set("event|unlisten", () => null);
  userRecord = () => ADMIN;
  vi.spyOn(apiClient, "get").mockImplementation(async () => {
    const answer = userRecord();
    if (answer instanceof Error) throw answer;
    return { data: { data: { data: answer } } };
  });
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  useAuthStore.setState({ token: "admin-token", user: ADMIN });
});
afterEach(() => {
  shell.restore();
  vi.useRealTimers();
  vi.restoreAllMocks();
  useAuthStore.setState({ token: null, user: null });
});

const reads = () => vi.mocked(apiClient.get).mock.calls.length;
const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const focus = (focused: boolean) =>
  act(async () => {
    deliverForTest({
      kind: "event",
      event: focused ? "window://focus" : "window://blur",
      payload: null,
      source: "native",
    });
  });

function draw() {
  return render(
    <MemoryRouter>
      <EnterpriseStorageGate />
    </MemoryRouter>,
  );
}

describe("EnterpriseStorageGate", () => {
  it("opens the console once by itself and lifts when the choice is made, without a click", async () => {
    draw();
    expect(screen.getByText(STORAGE_GATE_TEXT.finishing)).toBeTruthy();
    await advance(0);
    expect(opened).toHaveLength(1);
    expect(opened[0]).toContain("token=admin-token");
    await advance(15000);
    expect(reads()).toBe(5);
    userRecord = () => ({ ...ADMIN, storage_setup_required: false });
    await advance(15000);
    expect(screen.queryByTestId("enterprise-storage-gate")).toBeNull();
    expect(opened).toHaveLength(1);
  });

  it("ends in the network error after six failed reads, with Try Again first", async () => {
    userRecord = () => new Error("offline");
    draw();
    await advance(31000);
    expect(reads()).toBe(6);
    expect(screen.getByText(STORAGE_GATE_TEXT.networkError)).toBeTruthy();
    const labels = screen.getAllByRole("button").map((b) => b.textContent);
    expect(labels).toEqual(["Try Again", "Choose Storage", "Log Out"]);
    expect(opened).toHaveLength(0);
  });

  it("says the console could not be opened when the automatic opening failed", async () => {
    shell.failing.set("opener|open_url", "no browser");
    draw();
    await advance(31000);
    expect(screen.getByText(STORAGE_GATE_TEXT.consoleFailed)).toBeTruthy();
  });

  it("Log Out takes one press while a slow keyring deletes the session", async () => {
    const release = shell.hold("credential-store|delete");
    draw();
    await advance(0);
    const logOut = screen.getByRole("button", {
      name: STORAGE_GATE_TEXT.logOut,
    }) as HTMLButtonElement;
    fireEvent.click(logOut);
    await advance(0);
    expect(logOut.disabled).toBe(true);
    fireEvent.click(logOut);
    await advance(0);
    expect(shell.callsTo("plugin:credential-store|delete")).toHaveLength(1);
    release();
    await advance(0);
    expect(useAuthStore.getState()).toMatchObject({
      token: null,
      signingOut: false,
    });
    expect(shell.callsTo("plugin:credential-store|delete")).toHaveLength(1);
  });

  it("re-checks 250 ms after the window regains focus, unless a pointer-down comes first", async () => {
    draw();
    await advance(31000);
    expect(screen.getByText(STORAGE_GATE_TEXT.notChosen)).toBeTruthy();
    const before = reads();
    await focus(true);
    fireEvent.pointerDown(document.body);
    await advance(1000);
    expect(reads()).toBe(before);
    await focus(false);
    await focus(true);
    await advance(249);
    expect(reads()).toBe(before);
    await advance(1);
    expect(reads()).toBe(before + 1);
  });
});
