import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import { apiClient } from "../api/apiClient";
import { connectDrive, fetchDriveStatus } from "./driveConnection";

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
});
afterEach(() => {
  shell.restore();
  vi.restoreAllMocks();
});

describe("drive connections", () => {
  it.each([
    ["google", "/auth/google/authorize"],
    ["onedrive", "/auth/onedrive/authorize"],
  ] as const)(
    "%s: asks for the consent page and opens it in the browser",
    async (provider, path) => {
      const get = vi.spyOn(apiClient, "get").mockResolvedValue({
        data: {
          data: { authorization_url: "https://consent.example/x?state=1" },
        },
      });
      await connectDrive(provider);
      expect(get).toHaveBeenCalledWith(path);
      expect(
        shell.callsTo("plugin:opener|open_url").map((c) => c.args),
      ).toEqual([{ url: "https://consent.example/x?state=1" }]);
    },
  );

  it("an answer without an address opens nothing and says so", async () => {
    vi.spyOn(apiClient, "get").mockResolvedValue({ data: { data: {} } });
    await expect(connectDrive("google")).rejects.toThrow(
      "The service sent no authorization address.",
    );
    expect(shell.callsTo("plugin:opener|open_url")).toHaveLength(0);
  });

  it("reads the status of the provider asked for", async () => {
    const get = vi
      .spyOn(apiClient, "get")
      .mockResolvedValue({ data: { data: { connected: true } } });
    expect(await fetchDriveStatus("onedrive")).toEqual({ connected: true });
    expect(get).toHaveBeenCalledWith("/auth/onedrive/status");
  });
});
