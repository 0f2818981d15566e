import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { AxiosError, AxiosHeaders, type AxiosResponse } from "axios";
import { MemoryRouter, Route, Routes, useLocation } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import { apiClient } from "../api/apiClient";
import { useAuthStore } from "../auth/authStore";
import { UserModeScreen } from "./UserModeScreen";

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
  shell.credential.value = "t";
  useAuthStore.setState({ token: "t", user: { id: 1, name: "Ada" } });
});
afterEach(() => {
  shell.restore();
  vi.restoreAllMocks();
  useAuthStore.setState({ token: null, user: null });
});

function refusal(status: number, body: unknown): AxiosError {
  const config = { headers: new AxiosHeaders() };
  const response = {
    status,
    statusText: "",
    data: body,
    headers: {},
    config,
  } as unknown as AxiosResponse;
  return new AxiosError(
    `Request failed with status code ${status}`,
    "ERR_BAD_REQUEST",
    config,
    {},
    response,
  );
}

function Where() {
  const { pathname, search } = useLocation();
  return <p data-testid="where">{pathname + search}</p>;
}

function draw(entry: string) {
  render(
    <MemoryRouter initialEntries={[entry]}>
      <Routes>
        <Route path="/payment" element={<UserModeScreen />} />
        <Route path="*" element={<Where />} />
      </Routes>
    </MemoryRouter>,
  );
}

const PLANS = {
  data: {
    data: {
      plans: [
        { key: "free", max_users: 1 },
        { key: "enterprise", max_users: 5 },
      ],
      contact_us_url: "https://tavronotes.app/contact",
    },
  },
};

describe("UserModeScreen", () => {
  it("marks the current mode outside onboarding and names the contact address without its scheme", async () => {
    vi.spyOn(apiClient, "get").mockResolvedValue(PLANS);
    draw("/payment");
    const individual = await screen.findByTestId("user-mode-free");
    expect(individual.textContent).toContain("Current mode");
    expect(individual.textContent).toContain("1 user");
    expect(screen.getByTestId("user-mode-enterprise").textContent).toContain(
      "Up to 5 users",
    );
    expect(
      screen.getByText("Questions about user modes? tavronotes.app/contact"),
    ).toBeTruthy();
    expect(
      screen.queryByRole("button", { name: "Choose Enterprise" }),
    ).toBeNull();
  });

  it("shows the load failure with Try Again", async () => {
    const get = vi
      .spyOn(apiClient, "get")
      .mockRejectedValueOnce(new Error(""))
      .mockResolvedValue(PLANS);
    draw("/payment?onboarding=1");
    expect(await screen.findByText("Could not load user modes.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Try Again" }));
    expect(
      await screen.findByRole("button", { name: "Choose Enterprise" }),
    ).toBeTruthy();
    expect(get).toHaveBeenCalledTimes(2);
  });

  it("offers the contact form when the choice needs contacting us", async () => {
    vi.spyOn(apiClient, "get").mockResolvedValue(PLANS);
    vi.spyOn(apiClient, "post").mockRejectedValue(
      refusal(403, {
        message: "refused",
        data: {
          error_code: "CONTACT_US_REQUIRED",
          details: "Your team is larger than 5 users.",
          max_users: 12,
        },
      }),
    );
    draw("/payment?onboarding=1");
    fireEvent.click(
      await screen.findByRole("button", { name: "Choose Enterprise" }),
    );
    const dialog = await screen.findByRole("alertdialog", {
      name: "Contact Us",
    });
    expect(dialog.textContent).toContain("Your team is larger than 5 users.");
    fireEvent.click(screen.getByRole("button", { name: "Contact Us" }));
    await waitFor(() =>
      expect(screen.getByTestId("where").textContent).toBe(
        "/contact-us?feedbackType=inquiry&message=Hi%2C+we+need+the+Enterprise+user+mode+for+more+than+12+users.+Please+get+in+touch.",
      ),
    );
  });

  it("keeps the session token when the answer brings none, refreshes the user and goes home", async () => {
    const get = vi
      .spyOn(apiClient, "get")
      .mockImplementation(async (path: string) =>
        path === "/plans"
          ? PLANS
          : {
              data: {
                data: {
                  data: { id: 1, name: "Ada", effective_plan: "enterprise" },
                },
              },
            },
      );
    vi.spyOn(apiClient, "post").mockResolvedValue({
      data: { data: { plan: "enterprise" } },
    });
    draw("/payment?onboarding=1");
    fireEvent.click(
      await screen.findByRole("button", { name: "Choose Enterprise" }),
    );
    await waitFor(() =>
      expect(screen.getByTestId("where").textContent).toBe("/"),
    );
    expect(useAuthStore.getState().token).toBe("t");
    expect(useAuthStore.getState().user?.effective_plan).toBe("enterprise");
    expect(get).toHaveBeenCalledWith("/table/user_data", {});
  });
});

describe("UserModeScreen for organisation users", () => {
  it.each([
    [{ role: "enterprise_admin" }, false],
    [{ is_admin: true }, false],
    [{ is_enterprise_admin: true }, false],
    [{ role: "member" }, true],
  ])("%j: the Enterprise choice is locked: %s", async (fields, locked) => {
    vi.spyOn(apiClient, "get").mockResolvedValue(PLANS);
    useAuthStore.setState({
      user: { id: 3, effective_plan: "enterprise", ...fields },
    });
    draw("/payment?onboarding=1");
    const choose = await screen.findByRole("button", {
      name: "Choose Enterprise",
    });
    expect(choose).toHaveProperty("disabled", locked);
    expect(
      screen.queryByText("Your organization's admin manages its user mode.") !==
        null,
    ).toBe(locked);
  });
});
