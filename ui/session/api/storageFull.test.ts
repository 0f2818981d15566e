import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import { useAlertStore } from "../../common/alerts/alertStore";
import { useAuthStore } from "../auth/authStore";
import { SITE_URL } from "../siteLinks";
import {
  handleStorageFull,
  isStorageFullError,
  resetStorageAlertThrottleForTest,
  showStorageFullAlert,
  storageFullContactUrl,
} from "./storageFull";

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
  resetStorageAlertThrottleForTest();
  useAlertStore.setState({ queue: [] });
  useAuthStore.setState({ token: null, user: null, hydrated: true });
  vi.spyOn(console, "info").mockImplementation(() => undefined);
});
afterEach(() => {
  shell.restore();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const FULL = { data: { error_code: "STORAGE_LIMIT_REACHED" } };

describe("isStorageFullError", () => {
  it.each([
    [402, FULL, true],
    [402, { data: { error_code: "OTHER" } }, false],
    [403, FULL, false],
    [402, { error_code: "STORAGE_LIMIT_REACHED" }, false],
    [402, null, false],
    [undefined, undefined, false],
  ])("status %s body %j → %s", (status, body, expected) => {
    expect(isStorageFullError(status, body)).toBe(expected);
  });
});

describe("storage-full throttle", () => {
  it("shows once within 59 s and again after 61 s", () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2026-01-01T10:00:00Z"));
    handleStorageFull(402, FULL);
    vi.setSystemTime(new Date("2026-01-01T10:00:59Z"));
    handleStorageFull(402, FULL);
    expect(useAlertStore.getState().queue).toHaveLength(1);
    vi.setSystemTime(new Date("2026-01-01T10:01:01Z"));
    handleStorageFull(402, FULL);
    expect(useAlertStore.getState().queue).toHaveLength(2);
  });
});

describe("contact address", () => {
  it.each([
    [
      "data wins",
      {
        data: { contact_us_url: "https://d" },
        extra: { contact_us_url: "https://e" },
        contact_us_url: "https://t",
      },
      "https://d",
    ],
    [
      "extra only without data",
      { extra: { contact_us_url: "https://e" }, contact_us_url: "https://t" },
      "https://e",
    ],
    [
      "extra ignored when data exists",
      {
        data: {},
        extra: { contact_us_url: "https://e" },
        contact_us_url: "https://t",
      },
      "https://t",
    ],
    ["top level", { contact_us_url: "https://t" }, "https://t"],
    [
      "empty texts fall through",
      { data: { contact_us_url: "" }, contact_us_url: "" },
      null,
    ],
    ["none", {}, null],
  ])("%s", (_label, body, expected) => {
    expect(storageFullContactUrl(body)).toBe(expected);
  });

  async function pressContactUs(): Promise<void> {
    const alert = useAlertStore.getState().queue[0];
    expect(alert.buttons.map((b) => [b.label, b.style])).toEqual([
      ["Not Now", "secondary"],
      ["Contact Us", "primary"],
    ]);
    alert.buttons[1].onClick?.();
    await new Promise((r) => setTimeout(r, 0));
  }

  it.each([
    [
      "the answer's address",
      {
        data: {
          error_code: "STORAGE_LIMIT_REACHED",
          contact_us_url: "https://help.example/full",
        },
      },
      "https://help.example/full",
    ],
    ["the site's contact page", FULL, `${SITE_URL}/contact`],
  ])(
    "signed out, Contact Us opens %s in the browser",
    async (_label, body, expected) => {
      handleStorageFull(402, body);
      await pressContactUs();
      expect(
        shell.callsTo("plugin:opener|open_url").map((c) => c.args),
      ).toEqual([{ url: expected }]);
    },
  );

  it.each([
    [
      "an individual",
      { id: 1, effective_plan: "free" },
      "You've used all 50 GB",
      "I've used all 50 GB",
    ],
    [
      "an organisation member",
      { id: 1, organization_id: 12 },
      "Your organization has used",
      "our organization has used",
    ],
  ])(
    "signed in as %s, Contact Us opens the in-app form with its preset",
    async (_label, user, alertText, preset) => {
      useAuthStore.setState({ token: "tok", user });
      showStorageFullAlert("https://help.example");
      expect(useAlertStore.getState().queue[0].message).toContain(alertText);
      await pressContactUs();
      expect(shell.callsTo("plugin:opener|open_url")).toHaveLength(0);
      const params = new URLSearchParams(window.location.hash.split("?")[1]);
      expect(window.location.hash.startsWith("#/contact-us?")).toBe(true);
      expect(params.get("feedbackType")).toBe("inquiry");
      expect(params.get("message")).toContain(preset);
    },
  );
});
