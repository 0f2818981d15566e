import { act, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetSettingsStoreForTest } from "../../native/store";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import { apiClient } from "../api/apiClient";
import { useAuthStore } from "../auth/authStore";
import { SessionPrompts } from "./SessionPrompts";
import { resetUserModeOnboardingForTest } from "./UserModeOnboarding";

let shell: FakeShell;
beforeEach(async () => {
  shell = installFakeShell();
  resetSettingsStoreForTest();
  resetUserModeOnboardingForTest();
  await useAuthStore.getState().login("tok", { id: 3, tandc: false });
});
afterEach(() => {
  shell.restore();
  vi.restoreAllMocks();
});

function draw() {
  render(
    <MemoryRouter>
      <SessionPrompts />
    </MemoryRouter>,
  );
}

describe("SessionPrompts", () => {
  it("asks for the terms until accepted and keeps the acceptance on the user", async () => {
    const post = vi.spyOn(apiClient, "post").mockResolvedValue({
      data: { data: { tandc: true, tandc_ts: "2026-01-01T00:00:00Z" } },
    });
    draw();
    fireEvent.click(screen.getByRole("checkbox"));
    await act(async () =>
      fireEvent.click(screen.getByText("Accept & Continue")),
    );
    expect(post).toHaveBeenCalledWith("/database/accept-tandc", {});
    expect(useAuthStore.getState().user).toMatchObject({
      tandc: true,
      tandc_ts: "2026-01-01T00:00:00Z",
    });
    expect(shell.settings.get("user")).toMatchObject({ tandc: true });
    expect(
      screen.queryByRole("dialog", { name: "Terms & Conditions" }),
    ).toBeNull();
  });

  it("a failed acceptance keeps the terms open and says so", async () => {
    vi.spyOn(apiClient, "post").mockRejectedValue(
      new Error("Service unavailable"),
    );
    draw();
    fireEvent.click(screen.getByRole("checkbox"));
    await act(async () =>
      fireEvent.click(screen.getByText("Accept & Continue")),
    );
    expect(
      screen.getByRole("alertdialog", { name: "Error" }),
    ).toHaveTextContent("Service unavailable");
    expect(
      screen.getByRole("dialog", { name: "Terms & Conditions" }),
    ).toBeInTheDocument();
  });
});
