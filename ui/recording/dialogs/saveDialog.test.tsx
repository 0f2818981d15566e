import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { apiClient } from "../../session/api/apiClient";
import type { RecordingPolicy } from "../../session/storage/recordingPolicy";
import { startHttpStub, type HttpStub } from "../../native/testing/httpStub";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import {
  addCustomTag,
  decideSave,
  formatPreviewTime,
  tagChips,
  toggleChip,
} from "./saveDialogRules";
import { SaveRecordingDialog } from "./SaveRecordingDialog";

const cloudPolicy: RecordingPolicy = {
  must_use_cloud: true,
  mobile_provider: "onedrive",
};

describe("save dialog rules", () => {
  it.each([
    ["   ", null, false, "local", { kind: "name-required" }],
    [
      "  Weekly sync  ",
      null,
      false,
      "drive",
      { kind: "save", name: "Weekly sync", location: "drive" },
    ],
    ["A", null, true, "s3", { kind: "save", name: "A", location: "local" }],
    [
      "A",
      cloudPolicy,
      true,
      "onedrive",
      { kind: "save", name: "A", location: "onedrive" },
    ],
    [
      "A",
      cloudPolicy,
      true,
      "local",
      {
        kind: "cloud-required",
        message:
          "Your organization requires recordings to be uploaded to OneDrive.",
      },
    ],
    [
      "A",
      cloudPolicy,
      false,
      "local",
      {
        kind: "cloud-required",
        message: "Your plan requires recordings to be uploaded to OneDrive.",
      },
    ],
  ] as const)(
    "name %j, policy %j, member %s, %s → %j",
    (name, policy, member, location, decision) => {
      expect(
        decideSave({ name, policy, organisationMember: member, location }),
      ).toEqual(decision);
    },
  );

  it("typing an unselected preset in any case selects its chip; the same word again is a duplicate", () => {
    const first = addCustomTag([], " team ");
    expect(first).toEqual({ selected: ["team"], duplicate: null });
    expect(tagChips(first.selected)).toEqual([
      "Team",
      "Planning",
      "Client",
      "Weekly",
      "1:1",
      "Project",
      "Review",
    ]);
    expect(addCustomTag(first.selected, "TEAM")).toEqual({
      selected: ["team"],
      duplicate: "TEAM",
    });
    expect(addCustomTag(["x"], "   ")).toEqual({
      selected: ["x"],
      duplicate: null,
    });
  });

  it("custom tags follow the presets in the order chosen; deselecting removes every match", () => {
    expect(tagChips(["zeta", "Client", "alpha"]).slice(7)).toEqual([
      "zeta",
      "alpha",
    ]);
    expect(toggleChip(["team", "Team", "x"], "Team")).toEqual(["x"]);
    expect(toggleChip(["x"], "Review")).toEqual(["x", "Review"]);
  });

  it.each([
    [Number.NaN, "0:00"],
    [Number.POSITIVE_INFINITY, "0:00"],
    [0, "0:00"],
    [65.9, "1:05"],
    [3601, "60:01"],
  ])("preview time of %s is %s", (seconds, text) =>
    expect(formatPreviewTime(seconds)).toBe(text),
  );
});

describe("SaveRecordingDialog", () => {
  let shell: FakeShell;
  let stub: HttpStub;
  let baseURL: string | undefined;
  beforeEach(async () => {
    shell = installFakeShell();
    stub = await startHttpStub();
    baseURL = apiClient.defaults.baseURL;
    apiClient.defaults.baseURL = stub.url;
    stub.routes.set("/auth/onedrive/status", {
      status: 200,
      body: { data: { connected: false } },
    });
    stub.routes.set("/auth/google/status", {
      status: 200,
      body: { data: { connected: false } },
    });
    stub.routes.set("/enterprise/recording/policy", {
      status: 200,
      body: { data: null },
    });
  });
  afterEach(async () => {
    // The dialog asks for the policy and both drives when it opens; let those finish first.
    await vi.waitFor(() =>
      expect(stub.requests.length).toBeGreaterThanOrEqual(3),
    );
    apiClient.defaults.baseURL = baseURL;
    await stub.close();
    shell.restore();
  });

  const props = () => ({
    defaultName: "Meeting - Dec 16, 3:00 PM",
    previewUrl: null,
    saving: false,
    error: null,
    photosAllowed: true,
    attachments: [],
    onAddAttachment: vi.fn(),
    onRemoveAttachment: vi.fn(),
    onDiscard: vi.fn(),
    onSave: vi.fn(),
  });

  it("refuses a blank name, caps the field at 50 and saves the trimmed name with the tags", () => {
    const p = props();
    render(<SaveRecordingDialog {...p} />);
    const field = screen.getByPlaceholderText("e.g., Weekly Team Standup");
    expect(field).toHaveAttribute("maxLength", "50");
    fireEvent.change(field, { target: { value: "   " } });
    fireEvent.click(screen.getByRole("button", { name: /Save Recording/ }));
    expect(screen.getByText("Recording Name is required")).toBeInTheDocument();
    expect(p.onSave).not.toHaveBeenCalled();
    fireEvent.change(field, { target: { value: "  Standup  " } });
    expect(screen.queryByText("Recording Name is required")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "+ Weekly" }));
    fireEvent.change(screen.getByPlaceholderText("Add custom tag..."), {
      target: { value: "weekly" },
    });
    fireEvent.keyDown(screen.getByPlaceholderText("Add custom tag..."), {
      key: "Enter",
    });
    expect(
      screen.getByRole("alertdialog", { name: "Duplicate Tag" }),
    ).toHaveTextContent('The tag "weekly" has already been added.');
    fireEvent.click(screen.getByRole("button", { name: "OK" }));
    fireEvent.click(screen.getByRole("button", { name: /Save Recording/ }));
    expect(p.onSave).toHaveBeenCalledWith("Standup", ["Weekly"], "local");
  });

  it("discard asks first; confirming calls the caller's discard", () => {
    const p = props();
    render(<SaveRecordingDialog {...p} />);
    fireEvent.click(screen.getByRole("button", { name: "Discard" }));
    expect(
      screen.getByRole("dialog", { name: "Discard recording?" }),
    ).toBeInTheDocument();
    expect(p.onDiscard).not.toHaveBeenCalled();
    const buttons = screen.getAllByRole("button", { name: "Discard" });
    fireEvent.click(buttons[buttons.length - 1]);
    expect(p.onDiscard).toHaveBeenCalledTimes(1);
  });

  it.each([
    { google: false, prompt: true, chosen: "Local" },
    { google: true, prompt: false, chosen: "Drive" },
  ])(
    "Drive with Google Drive connected=$google: prompt $prompt, $chosen chosen",
    async ({ google, prompt, chosen }) => {
      stub.routes.set("/auth/google/status", {
        status: 200,
        body: { data: { connected: google } },
      });
      render(<SaveRecordingDialog {...props()} />);
      const drive = screen.getByRole("button", { name: "Drive" });
      await vi.waitFor(() =>
        expect(stub.requests.map((r) => r.path)).toContain(
          "/auth/google/status",
        ),
      );
      // A connected drive is drawn with a solid border once the answer is in.
      if (google)
        await vi.waitFor(() =>
          expect(drive.className).not.toContain("border-dashed"),
        );
      fireEvent.click(drive);
      if (prompt)
        expect(
          await screen.findByRole("alertdialog", {
            name: "Storage Not Connected",
          }),
        ).toHaveTextContent("Google Drive is not connected.");
      else
        expect(
          screen.queryByRole("alertdialog", { name: "Storage Not Connected" }),
        ).toBeNull();
      expect(screen.getByRole("button", { name: chosen })).toHaveAttribute(
        "aria-pressed",
        "true",
      );
    },
  );
});
