import {
  act,
  fireEvent,
  render,
  screen,
  waitFor,
} from "@testing-library/react";
import { AxiosError, AxiosHeaders, type AxiosResponse } from "axios";
import { MemoryRouter, Route, Routes, useLocation } from "react-router-dom";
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
  rememberPendingShareToken,
  takePendingShareToken,
} from "./pendingShareToken";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import { apiClient } from "../api/apiClient";
import { useAuthStore } from "../auth/authStore";
import { AUTH_STEP_DEFAULTS } from "./authErrors";
import { LoginScreen } from "./LoginScreen";
import { RegisterScreen } from "./RegisterScreen";
import { TermsModal } from "./TermsModal";

let shell: FakeShell;
let post: MockInstance<typeof apiClient.post>;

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
  const location = useLocation();
  return (
    <p data-testid="where">{`${location.pathname}|${JSON.stringify(location.state)}`}</p>
  );
}

function draw(start: string) {
  return render(
    <MemoryRouter initialEntries={["/start", start]} initialIndex={1}>
      <Routes>
        <Route path="/login" element={<LoginScreen />} />
        <Route path="/register" element={<RegisterScreen />} />
        <Route path="*" element={<Where />} />
      </Routes>
    </MemoryRouter>,
  );
}

beforeEach(() => {
  shell = installFakeShell();
  resetSettingsStoreForTest();
  useAuthStore.setState({ token: null, user: null, hydrated: true });
  takePendingShareToken();
  post = vi
    .spyOn(apiClient, "post")
    .mockImplementation(async (path: string) => {
      if (path === "/auth/verify-otp")
        return {
          data: {
            data: {
              token: "tok",
              user: { id: 42, email: "jane@example.com", is_new_user: true },
            },
          },
        };
      return { data: { data: null } };
    });
  vi.spyOn(apiClient, "get").mockResolvedValue({
    data: {
      data: {
        plans: [{ key: "enterprise", max_users: 8 }],
        contact_us_url: "https://help.example/c",
      },
    },
  });
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});
afterEach(() => {
  shell.restore();
  vi.restoreAllMocks();
});

async function enterCode() {
  await act(async () => {
    fireEvent.paste(screen.getByLabelText("Digit 1"), {
      clipboardData: { getData: () => "1234" },
    });
  });
}

describe("LoginScreen", () => {
  it.each([
    ["", "Please enter email"],
    ["jane.example.com", "Email is missing '@' symbol"],
    ["jane@example", "Email is missing domain extension (e.g. .com)"],
  ])("checks %j before sending", async (email, error) => {
    draw("/login");
    fireEvent.change(screen.getByLabelText(/Email/), {
      target: { value: email },
    });
    await act(async () => fireEvent.click(screen.getByText("Sign In")));
    expect(screen.getByRole("alert")).toHaveTextContent(error);
    expect(post).not.toHaveBeenCalled();
    fireEvent.change(screen.getByLabelText(/Email/), {
      target: { value: "x" },
    });
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("sends the trimmed address, verifies and goes home asking a new user for the mode", async () => {
    shell.settings.set("pendingUserMode", { mode: "free", at: Date.now() });
    draw("/login");
    await waitFor(() =>
      expect(shell.settings.has("pendingUserMode")).toBe(false),
    );
    fireEvent.change(screen.getByLabelText(/Email/), {
      target: { value: " jane@example.com " },
    });
    await act(async () => fireEvent.click(screen.getByText("Sign In")));
    expect(post).toHaveBeenCalledWith("/database/login", {
      email: "jane@example.com",
    });
    expect(screen.getByText("jane@example.com")).toBeInTheDocument();
    await enterCode();
    expect(screen.getByTestId("where")).toHaveTextContent(
      '/|{"chooseUserMode":true}',
    );
    expect(useAuthStore.getState()).toMatchObject({
      token: "tok",
      user: { id: 42 },
    });
    expect(shell.credential.value).toBe("tok");
  });

  it.each([
    ["keyring", "credential-store|set", "keyring is locked"],
    ["settings file", "store|set", "disk full"],
  ])(
    "a %s failure after a verified code says so and keeps the code",
    async (_place, op, reason) => {
      vi.spyOn(console, "error").mockImplementation(() => undefined);
      shell.failing.set(op, reason);
      draw("/login");
      fireEvent.change(screen.getByLabelText(/Email/), {
        target: { value: "jane@example.com" },
      });
      await act(async () => fireEvent.click(screen.getByText("Sign In")));
      await enterCode();
      const notice = screen.getByRole("alert");
      expect(notice).toHaveTextContent(
        `Your code was accepted, but this computer could not save your sign-in (${reason}).`,
      );
      expect(notice).not.toHaveTextContent(AUTH_STEP_DEFAULTS["Verify OTP"]);
      expect(
        [1, 2, 3, 4].map(
          (n) =>
            (screen.getByLabelText(`Digit ${n}`) as HTMLInputElement).value,
        ),
      ).toEqual(["1", "2", "3", "4"]);
      expect(useAuthStore.getState().token).toBeNull();
      expect(shell.credential.value).toBeNull();
    },
  );

  it("a refused sign-in shows the mapped text and keeps the address", async () => {
    post.mockRejectedValueOnce(
      refusal(404, { data: { error_code: "ACCOUNT_NOT_CREATED" } }),
    );
    draw("/login");
    fireEvent.change(screen.getByLabelText(/Email/), {
      target: { value: "jane@example.com" },
    });
    await act(async () => fireEvent.click(screen.getByText("Sign In")));
    expect(screen.getByRole("alert")).toHaveTextContent(
      "Email is not registered.",
    );
    expect(screen.getByLabelText(/Email/)).toHaveValue("jane@example.com");
  });

  it("goes to a share link opened while signed out", async () => {
    rememberPendingShareToken("abc d");
    draw("/login");
    fireEvent.change(screen.getByLabelText(/Email/), {
      target: { value: "jane@example.com" },
    });
    await act(async () => fireEvent.click(screen.getByText("Sign In")));
    await enterCode();
    expect(screen.getByTestId("where")).toHaveTextContent(
      "/shared/abc%20d|null",
    );
  });
});

describe("pending share token", () => {
  it.each([
    ["left while signed out", null, "42", "tok-1"],
    ["left by the same user", { id: 42 }, 42, "tok-1"],
    ["left by another user", { id: 7 }, "42", null],
  ])("%s", (_label, owner, signingIn, expected) => {
    useAuthStore.setState(
      owner ? { token: "t", user: owner } : { token: null, user: null },
    );
    rememberPendingShareToken("tok-1");
    expect(takePendingShareToken(signingIn)).toBe(expected);
    expect(takePendingShareToken(signingIn)).toBeNull();
  });
});

describe("RegisterScreen", () => {
  async function fillForm() {
    draw("/register");
    await waitFor(() => expect(apiClient.get).toHaveBeenCalledWith("/plans"));
    fireEvent.change(screen.getByLabelText(/Name/), {
      target: { value: "Jane" },
    });
    fireEvent.change(screen.getByLabelText(/Email/), {
      target: { value: "Jane@Example.com " },
    });
  }

  it("asks for a user mode first", async () => {
    await fillForm();
    await act(async () =>
      fireEvent.submit(
        screen.getByText("Sign Up").closest("form") as HTMLFormElement,
      ),
    );
    expect(screen.getByRole("alert")).toHaveTextContent(
      "Please choose a user mode",
    );
    expect(post).not.toHaveBeenCalled();
  });

  it("remembers the chosen mode with the address, registers and signs in", async () => {
    await fillForm();
    fireEvent.click(screen.getByText("Choose user mode"));
    fireEvent.click(screen.getByRole("radio", { name: /Enterprise/ }));
    expect(screen.getByText(/Need more than 8 users\?/)).toBeInTheDocument();
    expect(screen.queryByRole("dialog")).toBeNull();
    await act(async () =>
      fireEvent.submit(
        screen.getByText("Sign Up").closest("form") as HTMLFormElement,
      ),
    );
    expect(post).toHaveBeenCalledWith("/database/register", {
      name: "Jane",
      email: "Jane@Example.com",
    });
    await waitFor(() =>
      expect(shell.settings.get("pendingUserMode")).toMatchObject({
        mode: "enterprise",
        email: "jane@example.com",
      }),
    );
    await enterCode();
    expect(post).toHaveBeenCalledWith("/auth/verify-otp", {
      email: "Jane@Example.com",
      otp_code: "1234",
      purpose: "signup",
    });
    expect(screen.getByTestId("where")).toHaveTextContent(
      '/|{"chooseUserMode":true}',
    );
  });

  it("the enterprise contact button opens the service's contact address", async () => {
    await fillForm();
    fireEvent.click(screen.getByText("Choose user mode"));
    fireEvent.click(screen.getByRole("radio", { name: /Enterprise/ }));
    fireEvent.click(screen.getByText("Contact Us"));
    await waitFor(() =>
      expect(
        shell.callsTo("plugin:opener|open_url").map((c) => c.args),
      ).toEqual([{ url: "https://help.example/c" }]),
    );
  });
});

describe("TermsModal", () => {
  it("accepts only once ticked; the links open the site without ticking", async () => {
    const onAccept = vi.fn();
    render(<TermsModal visible onAccept={onAccept} />);
    const accept = screen.getByText("Accept & Continue");
    expect(accept).toBeDisabled();
    fireEvent.click(screen.getByText("Privacy Policy"));
    expect(screen.getByRole("checkbox")).toHaveAttribute(
      "aria-checked",
      "false",
    );
    await waitFor(() =>
      expect(shell.callsTo("plugin:opener|open_url")).toHaveLength(1),
    );
    expect(
      (shell.callsTo("plugin:opener|open_url")[0].args as { url: string }).url,
    ).toMatch(/\/privacy-policy$/);
    fireEvent.click(screen.getByRole("checkbox"));
    fireEvent.click(accept);
    expect(onAccept).toHaveBeenCalledTimes(1);
  });
});
