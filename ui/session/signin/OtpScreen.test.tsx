import { act, fireEvent, render, screen } from "@testing-library/react";
import { AxiosError, AxiosHeaders, type AxiosResponse } from "axios";
import {
  afterEach,
  beforeEach,
  describe,
  expect,
  it,
  vi,
  type MockInstance,
} from "vitest";
import { apiClient } from "../api/apiClient";
import { AUTH_STEP_DEFAULTS } from "./authErrors";
import { OtpScreen, formatCountdown } from "./OtpScreen";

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

let post: MockInstance<typeof apiClient.post>;
let onVerified: ReturnType<typeof vi.fn>;

beforeEach(() => {
  post = vi
    .spyOn(apiClient, "post")
    .mockResolvedValue({ data: { data: { token: "t", user: { id: 1 } } } });
  onVerified = vi.fn();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function draw() {
  render(
    <OtpScreen
      email="jane@example.com"
      purpose="login"
      onBack={() => undefined}
      onVerified={onVerified}
    />,
  );
  return [1, 2, 3, 4].map(
    (n) => screen.getByLabelText(`Digit ${n}`) as HTMLInputElement,
  );
}

function paste(box: HTMLInputElement, text: string) {
  fireEvent.paste(box, { clipboardData: { getData: () => text } });
}

const verifyCalls = () =>
  post.mock.calls.filter(([path]) => path === "/auth/verify-otp");

describe("OtpScreen", () => {
  it.each([
    [0, "12a34", ["1", "2", "3", "4"], true],
    [0, "1234567", ["1", "2", "3", "4"], true],
    [1, "98", ["", "9", "8", ""], false],
  ])("pasting into box %i: %j", async (index, text, expected, verifies) => {
    const boxes = draw();
    await act(async () => paste(boxes[index], text));
    expect(boxes.map((b) => b.value)).toEqual(expected);
    expect(verifyCalls()).toHaveLength(verifies ? 1 : 0);
    if (verifies) {
      expect(verifyCalls()[0][1]).toEqual({
        email: "jane@example.com",
        otp_code: "1234",
        purpose: "login",
      });
      expect(onVerified).toHaveBeenCalledWith({ token: "t", user: { id: 1 } });
    } else {
      // The box after the pasted digits lies past the empty first box, so the focus goes there.
      expect(document.activeElement).toBe(boxes[0]);
    }
  });

  it("typing moves on, and verifies when the fourth box completes the code", async () => {
    const boxes = draw();
    expect(document.activeElement).toBe(boxes[0]);
    fireEvent.change(boxes[0], { target: { value: "1" } });
    expect(document.activeElement).toBe(boxes[1]);
    fireEvent.change(boxes[1], { target: { value: "x" } });
    expect(boxes[1].value).toBe("");
    fireEvent.change(boxes[1], { target: { value: "2" } });
    fireEvent.change(boxes[2], { target: { value: "3" } });
    await act(async () =>
      fireEvent.change(boxes[3], { target: { value: "4" } }),
    );
    expect(verifyCalls()).toHaveLength(1);
  });

  it("a digit typed into a middle box while the others are full waits for the button", async () => {
    const boxes = draw();
    await act(async () => paste(boxes[0], "1234"));
    post.mockClear();
    fireEvent.change(boxes[1], { target: { value: "" } });
    fireEvent.change(boxes[1], { target: { value: "7" } });
    expect(verifyCalls()).toHaveLength(0);
    await act(async () => fireEvent.click(screen.getByText("Verify OTP")));
    expect(verifyCalls()[0][1]).toMatchObject({ otp_code: "1734" });
  });

  it("Backspace in an empty box goes back; focusing past the first empty box goes to it", () => {
    const boxes = draw();
    fireEvent.change(boxes[0], { target: { value: "5" } });
    fireEvent.keyDown(boxes[1], { key: "Backspace" });
    expect(document.activeElement).toBe(boxes[0]);
    act(() => boxes[3].focus());
    expect(document.activeElement).toBe(boxes[1]);
  });

  it("a refused code shows the mapped text, empties the boxes and focuses the first", async () => {
    post.mockRejectedValue(
      refusal(400, {
        data: { error_code: "INVALID_OTP", details: "Code is wrong" },
      }),
    );
    const boxes = draw();
    await act(async () => paste(boxes[0], "1111"));
    expect(screen.getByRole("alert")).toHaveTextContent(
      AUTH_STEP_DEFAULTS["Verify OTP"],
    );
    expect(boxes.map((b) => b.value)).toEqual(["", "", "", ""]);
    expect(document.activeElement).toBe(boxes[0]);
    expect(onVerified).not.toHaveBeenCalled();
  });

  it("offers resend after 60 s and counts down again after a resend", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: false });
    draw();
    expect(screen.getByText("Resend code in 1:00")).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(59000));
    expect(screen.getByText("Resend code in 0:01")).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(1000));
    await act(async () => fireEvent.click(screen.getByText("Resend OTP")));
    expect(post).toHaveBeenCalledWith("/auth/resend-otp", {
      email: "jane@example.com",
      purpose: "login",
    });
    expect(
      screen.getByRole("alertdialog", { name: "Success" }),
    ).toHaveTextContent("OTP has been resent to your email");
    expect(screen.getByText("Resend code in 1:00")).toBeInTheDocument();
    fireEvent.click(screen.getByText("OK"));
    expect(screen.queryByRole("alertdialog")).toBeNull();
  });

  it("a failed resend shows the error dialog", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: false });
    post.mockRejectedValue(refusal(429, {}));
    draw();
    await act(async () => vi.advanceTimersByTime(60000));
    await act(async () => fireEvent.click(screen.getByText("Resend OTP")));
    expect(
      screen.getByRole("alertdialog", { name: "Error" }),
    ).toHaveTextContent("You've made too many requests. Please wait a moment.");
  });

  it.each([
    [60, "1:00"],
    [59, "0:59"],
    [5, "0:05"],
    [0, "0:00"],
  ])("formatCountdown(%i) = %s", (seconds, text) => {
    expect(formatCountdown(seconds)).toBe(text);
  });
});
