import {
  act,
  fireEvent,
  render,
  screen,
  waitFor,
} from "@testing-library/react";
import { AxiosError, AxiosHeaders, type AxiosResponse } from "axios";
import { MemoryRouter } from "react-router-dom";
import {
  afterEach,
  beforeEach,
  describe,
  expect,
  it,
  vi,
  type MockInstance,
} from "vitest";
import { resetSettingsStoreForTest } from "../../native/store";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import { apiClient } from "../api/apiClient";
import { useAuthStore } from "../auth/authStore";
import { USER_MODE_FAILED_TEXT } from "./constants";
import {
  UserModeOnboarding,
  resetUserModeOnboardingForTest,
} from "./UserModeOnboarding";
import {
  SelectPlanError,
  selectPlan,
  userModeOptions,
  userModeSubtitle,
} from "./userModes";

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

let shell: FakeShell;
let post: MockInstance<typeof apiClient.post>;
beforeEach(() => {
  shell = installFakeShell();
  resetSettingsStoreForTest();
  resetUserModeOnboardingForTest();
  post = vi
    .spyOn(apiClient, "post")
    .mockResolvedValue({ data: { data: { plan: "free" } } });
  vi.spyOn(apiClient, "get").mockImplementation(async (path: string) =>
    path === "/plans"
      ? {
          data: {
            data: {
              plans: [
                { key: "free", max_users: 1 },
                { key: "enterprise", max_users: 10 },
              ],
              contact_us_url: null,
            },
          },
        }
      : {
          data: {
            data: {
              data: {
                id: 1,
                email: "jane@example.com",
                effective_plan: "enterprise",
              },
            },
          },
        },
  );
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});
afterEach(() => {
  shell.restore();
  vi.restoreAllMocks();
});

describe("user-mode options", () => {
  it.each([
    [null, [1, 5]],
    [[{ key: "enterprise", max_users: 25 }], [1, 25]],
    [
      [
        { key: "free", max_users: 2 },
        { key: "pro", max_users: 99 },
      ],
      [2, 5],
    ],
  ])("plans %j give limits %j", (plans, limits) => {
    const options = userModeOptions(plans);
    expect(options.map((o) => [o.key, o.name])).toEqual([
      ["free", "Individual"],
      ["enterprise", "Enterprise"],
    ]);
    expect(options.map((o) => o.maxUsers)).toEqual(limits);
  });

  it.each([
    [1, "1 user · No payment required"],
    [5, "Up to 5 users · No payment required"],
  ])("subtitle for %i", (n, text) => {
    expect(userModeSubtitle(n)).toBe(text);
  });
});

describe("selectPlan", () => {
  it("sends the user count only when given", async () => {
    await selectPlan("free");
    await selectPlan("enterprise", 12);
    expect(post.mock.calls).toEqual([
      ["/plans/select", { plan: "free" }],
      ["/plans/select", { plan: "enterprise", users: 12 }],
    ]);
  });

  it("turns a coded refusal into SelectPlanError and passes others on", async () => {
    post.mockRejectedValueOnce(
      refusal(403, {
        message: "Forbidden",
        data: {
          error_code: "CONTACT_US_REQUIRED",
          contact_us_required: true,
          contact_us_url: "https://c",
          max_users: 5,
        },
      }),
    );
    const error = await selectPlan("enterprise", 50).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(SelectPlanError);
    expect(error).toMatchObject({
      message: "Forbidden",
      code: "CONTACT_US_REQUIRED",
      details: null,
      contactUsRequired: true,
      contactUsUrl: "https://c",
      maxUsers: 5,
      status: 403,
    });
    const plain = refusal(500, {});
    post.mockRejectedValueOnce(plain);
    await expect(selectPlan("free")).rejects.toBe(plain);
  });
});

describe("UserModeOnboarding", () => {
  function drawHome() {
    return render(
      <MemoryRouter
        initialEntries={[{ pathname: "/", state: { chooseUserMode: true } }]}
      >
        <UserModeOnboarding />
      </MemoryRouter>,
    );
  }

  beforeEach(async () => {
    await useAuthStore
      .getState()
      .login("tok", { id: 1, email: "Jane@example.com", is_new_user: true });
  });

  it("applies a mode chosen while registering without asking, taking a new token", async () => {
    shell.settings.set("pendingUserMode", {
      mode: "enterprise",
      at: Date.now(),
      email: "jane@example.com",
    });
    post.mockResolvedValueOnce({ data: { data: { token: "tok-2" } } });
    drawHome();
    await waitFor(() => expect(useAuthStore.getState().token).toBe("tok-2"));
    expect(post).toHaveBeenCalledWith("/plans/select", { plan: "enterprise" });
    expect(shell.settings.has("pendingUserMode")).toBe(false);
    await waitFor(() =>
      expect(useAuthStore.getState().user).toMatchObject({
        effective_plan: "enterprise",
      }),
    );
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it.each([
    [
      "contact required",
      {
        data: {
          error_code: "CONTACT_US_REQUIRED",
          details: "Talk to us for 10+ seats",
        },
      },
      "Contact Us",
      "Talk to us for 10+ seats",
    ],
    [
      "another refusal",
      { data: { error_code: "PLAN_LOCKED" }, message: "Plan locked" },
      "User Mode Not Chosen",
      "Plan locked",
    ],
    [
      "a text mentioning an api key",
      { data: { error_code: "X", details: "API key missing" } },
      "User Mode Not Chosen",
      USER_MODE_FAILED_TEXT,
    ],
  ])(
    "asks for the mode and explains a refusal: %s",
    async (_label, body, title, message) => {
      post.mockRejectedValueOnce(refusal(403, body));
      drawHome();
      const sheet = await screen.findByRole("dialog", {
        name: "Choose User Mode",
      });
      expect(sheet).toHaveTextContent("Welcome, you're signed in.");
      expect(screen.queryByLabelText("Close")).toBeNull();
      const next = screen.getByText("Continue");
      expect(next).toBeDisabled();
      fireEvent.click(screen.getByRole("radio", { name: /Enterprise/ }));
      expect(screen.getByText(/Need more than 10 users\?/)).toBeInTheDocument();
      await act(async () => fireEvent.click(next));
      expect(
        screen.getByRole("alertdialog", { name: title }),
      ).toHaveTextContent(message);
      expect(screen.getByRole("radio", { name: /Enterprise/ })).toHaveAttribute(
        "aria-checked",
        "true",
      );
    },
  );

  it("Contact Us hides the sheet and opens the contact form with the preset", async () => {
    drawHome();
    await screen.findByRole("dialog", { name: "Choose User Mode" });
    fireEvent.click(screen.getByRole("radio", { name: /Enterprise/ }));
    fireEvent.click(screen.getByText("Contact Us"));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(
      decodeURIComponent(window.location.hash.replace(/\+/g, " ")),
    ).toContain(
      "Hi, we need the Enterprise user mode for more than 10 users. Please get in touch.",
    );
  });
});
