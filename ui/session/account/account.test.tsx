import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetSettingsStoreForTest } from "../../native/store";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import { apiClient } from "../api/apiClient";
import { useAuthStore } from "../auth/authStore";
import {
  avatarInitial,
  pictureContentType,
  pictureFileName,
} from "./accountApi";
import {
  AccountScreen,
  MAX_PICTURE_BYTES,
  PICTURE_TOO_LARGE_TEXT,
} from "./AccountScreen";

let shell: FakeShell;
beforeEach(() => {
  resetSettingsStoreForTest();
  shell = installFakeShell();
  shell.credential.value = "t";
  useAuthStore.setState({
    token: "t",
    user: { id: 1, name: "Ada", email: "ada@example.com" },
  });
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});
afterEach(() => {
  shell.restore();
  vi.restoreAllMocks();
  useAuthStore.setState({ token: null, user: null });
});

describe("picture and avatar helpers", () => {
  it.each([
    ["/home/a/Me.PNG", "Me.PNG", "image/png"],
    ["C:\\pics\\me.webp", "me.webp", "image/webp"],
    ["/x/photo.jpeg", "photo.jpeg", "image/jpeg"],
    ["/x/photo.JPG", "photo.JPG", "image/jpeg"],
    ["/x/", "profile.jpg", "image/jpeg"],
  ])("%s → %s, %s", (path, name, type) => {
    expect(pictureFileName(path)).toBe(name);
    expect(pictureContentType(pictureFileName(path))).toBe(type);
  });

  it.each([
    ["ada@example.com", "Ada", "A"],
    ["", "bob", "B"],
    [undefined, undefined, "U"],
  ])("initial of %j / %j is %s", (email, name, letter) => {
    expect(avatarInitial(email, name)).toBe(letter);
  });
});

function Where() {
  return <p data-testid="where">{useLocation().pathname}</p>;
}

function draw() {
  return render(
    <MemoryRouter initialEntries={["/account"]}>
      <Routes>
        <Route path="/account" element={<AccountScreen />} />
        <Route path="*" element={<Where />} />
      </Routes>
    </MemoryRouter>,
  );
}

function answerPreferences(enabled: boolean) {
  return vi.spyOn(apiClient, "get").mockResolvedValue({
    data: { data: { email_notifications: enabled } },
  });
}

describe("AccountScreen", () => {
  it("saves a changed name on blur and ignores blank or unchanged text", async () => {
    answerPreferences(false);
    const post = vi
      .spyOn(apiClient, "post")
      .mockResolvedValue({ data: { data: {} } });
    draw();
    const field = screen.getByLabelText("Name");
    for (const text of ["   ", "Ada", " Ada "]) {
      fireEvent.change(field, { target: { value: text } });
      fireEvent.blur(field);
    }
    expect(post).not.toHaveBeenCalled();
    fireEvent.change(field, { target: { value: "  Ada L " } });
    fireEvent.blur(field);
    await waitFor(() =>
      expect(useAuthStore.getState().user?.name).toBe("Ada L"),
    );
    expect(post).toHaveBeenCalledWith("/database/update/user-details", {
      name: "Ada L",
    });
  });

  it("puts the name back and shows the error when the save fails", async () => {
    answerPreferences(false);
    vi.spyOn(apiClient, "post").mockRejectedValue(new Error(""));
    draw();
    const field = screen.getByLabelText("Name");
    fireEvent.change(field, { target: { value: "Eve" } });
    fireEvent.blur(field);
    expect(await screen.findByText("Could not update your name.")).toBeTruthy();
    expect(field).toHaveProperty("value", "Ada");
    expect(useAuthStore.getState().user?.name).toBe("Ada");
  });

  it("refuses a picture above the limit from its size, without reading it", async () => {
    answerPreferences(false);
    const post = vi.spyOn(apiClient, "post");
    shell.answers.set("dialog|open", () => "/home/a/huge.png");
    shell.answers.set("fs|stat", () => ({
      isFile: true,
      isDirectory: false,
      isSymlink: false,
      size: MAX_PICTURE_BYTES + 1,
      mtime: null,
    }));
    shell.answers.set("fs|read_file", () => {
      throw new Error("must not be read");
    });
    draw();
    fireEvent.click(
      screen.getByRole("button", { name: "Change profile picture" }),
    );
    expect(await screen.findByText(PICTURE_TOO_LARGE_TEXT)).toBeTruthy();
    expect(shell.callsTo("plugin:fs|read_file")).toHaveLength(0);
    expect(post).not.toHaveBeenCalled();
  });

  it("keeps the switch disabled until the preference loads, and confirms before changing it", async () => {
    answerPreferences(true);
    const put = vi.spyOn(apiClient, "put").mockResolvedValue({
      data: { data: { email_notifications: false } },
    });
    draw();
    const toggle = screen.getByRole("switch", { name: "Email Notifications" });
    expect(toggle).toHaveProperty("disabled", true);
    await waitFor(() => expect(toggle).toHaveProperty("disabled", false));
    expect(toggle.getAttribute("aria-checked")).toBe("true");
    fireEvent.click(toggle);
    expect(screen.getByText("Disable Email Notifications?")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Disable" }));
    await waitFor(() =>
      expect(toggle.getAttribute("aria-checked")).toBe("false"),
    );
    expect(put).toHaveBeenCalledWith("/auth/notification-preferences", {
      email_notifications: false,
    });
  });

  it("deletes the account only at the second press, then signs out to /login", async () => {
    answerPreferences(false);
    const del = vi
      .spyOn(apiClient, "delete")
      .mockResolvedValue({ data: { data: {} } });
    draw();
    fireEvent.click(screen.getByRole("button", { name: /Delete Account/ }));
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    expect(del).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    fireEvent.click(screen.getByRole("button", { name: /Delete Account/ }));
    expect(screen.getByRole("button", { name: "Delete" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    fireEvent.click(screen.getByRole("button", { name: "Yes, Delete" }));
    await waitFor(() =>
      expect(screen.getByTestId("where").textContent).toBe("/login"),
    );
    expect(del).toHaveBeenCalledWith("/auth/account");
    expect(useAuthStore.getState().token).toBeNull();
    expect(shell.credential.value).toBeNull();
  });
});
