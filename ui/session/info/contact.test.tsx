import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import { apiClient } from "../api/apiClient";
import { useAuthStore } from "../auth/authStore";
import { contactMessage } from "./contactApi";
import { ContactUsScreen } from "./ContactUsScreen";

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
  useAuthStore.setState({
    token: "t",
    user: { id: 1, name: "Ada", email: "ada@example.com" },
  });
});
afterEach(() => {
  shell.restore();
  vi.restoreAllMocks();
  useAuthStore.setState({ token: null, user: null });
});

describe("contactMessage", () => {
  it.each([
    [
      "Ada",
      "a@x.io",
      "  hi  ",
      "bug",
      undefined,
      {
        name: "Ada",
        email: "a@x.io",
        message: "  hi  ",
        platform: "DESKTOP",
        type: "BUG",
      },
    ],
    [
      "",
      undefined,
      "m",
      "feature",
      "   ",
      {
        name: "User",
        email: "",
        message: "m",
        platform: "DESKTOP",
        type: "FEATURE",
      },
    ],
    [
      null,
      "b@x.io",
      "m",
      "billing",
      " +44 1 ",
      {
        name: "User",
        email: "b@x.io",
        message: "m",
        platform: "DESKTOP",
        type: "BILLING",
        phone: "+44 1",
      },
    ],
  ] as const)("%j / %j", (name, email, message, type, phone, expected) => {
    expect(contactMessage(name, email, message, type, phone)).toEqual(expected);
  });
});

function Where() {
  return <p data-testid="where">{useLocation().pathname}</p>;
}

function draw(entry: string) {
  return render(
    <MemoryRouter initialEntries={["/settings", entry]} initialIndex={1}>
      <Routes>
        <Route path="/contact-us" element={<ContactUsScreen />} />
        <Route path="*" element={<Where />} />
      </Routes>
    </MemoryRouter>,
  );
}

describe("ContactUsScreen", () => {
  it.each([
    [
      "/contact-us?feedbackType=bug&message=It%20broke",
      "Bug",
      "It broke",
      "Submit bug",
    ],
    ["/contact-us?feedbackType=nonsense", "Inquiry", "", "Submit inquiry"],
    ["/contact-us?feedbackType=feature", "Feature", "", "Submit feature"],
  ])("opens %s with its preset", (entry, label, message, submit) => {
    draw(entry);
    expect(
      screen.getByRole("button", { name: "Type of feedback" }).textContent,
    ).toBe(label);
    expect(screen.getByPlaceholderText("Write your feedback")).toHaveProperty(
      "value",
      message,
    );
    expect(screen.getByRole("button", { name: submit })).toBeTruthy();
  });

  it("refuses a blank message without a request", async () => {
    const post = vi.spyOn(apiClient, "post");
    draw("/contact-us");
    fireEvent.change(screen.getByPlaceholderText("Write your feedback"), {
      target: { value: "   " },
    });
    fireEvent.click(screen.getByRole("button", { name: "Submit inquiry" }));
    expect(await screen.findByText("Please enter a message.")).toBeTruthy();
    expect(post).not.toHaveBeenCalled();
    fireEvent.change(screen.getByPlaceholderText("Write your feedback"), {
      target: { value: "x" },
    });
    expect(screen.queryByText("Please enter a message.")).toBeNull();
  });

  it("sends the message, empties the form and goes back on OK", async () => {
    const post = vi
      .spyOn(apiClient, "post")
      .mockResolvedValue({ data: { data: { sent: true } } });
    draw("/contact-us?feedbackType=bug");
    fireEvent.change(screen.getByPlaceholderText("Write your feedback"), {
      target: { value: "Crash on save" },
    });
    fireEvent.change(screen.getByPlaceholderText("Optional"), {
      target: { value: "  555 " },
    });
    fireEvent.click(screen.getByRole("button", { name: "Submit bug" }));
    await screen.findByText(
      "Your message has been sent successfully. We will get back to you soon!",
    );
    expect(post).toHaveBeenCalledWith("/contact", {
      name: "Ada",
      email: "ada@example.com",
      message: "Crash on save",
      platform: "DESKTOP",
      type: "BUG",
      phone: "555",
    });
    expect(screen.getByPlaceholderText("Write your feedback")).toHaveProperty(
      "value",
      "",
    );
    expect(screen.getByRole("button", { name: "Submit inquiry" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "OK" }));
    await waitFor(() =>
      expect(screen.getByTestId("where").textContent).toBe("/settings"),
    );
  });

  it("shows the server's text when sending fails and keeps the message", async () => {
    vi.spyOn(apiClient, "post").mockRejectedValue(new Error("Mail relay down"));
    draw("/contact-us");
    fireEvent.change(screen.getByPlaceholderText("Write your feedback"), {
      target: { value: "Hello" },
    });
    fireEvent.click(screen.getByRole("button", { name: "Submit inquiry" }));
    expect(await screen.findByRole("alert")).toHaveProperty(
      "textContent",
      "Mail relay down",
    );
    expect(screen.getByPlaceholderText("Write your feedback")).toHaveProperty(
      "value",
      "Hello",
    );
  });
});
