import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import { apiClient } from "../../session/api/apiClient";
import { useAuthStore } from "../../session/auth/authStore";
import type { RecordingInfo } from "../../recordings/model/recordingTypes";
import { MoveToCloudButton } from "./MoveToCloudButton";

const upload = vi.hoisted(() => vi.fn());
vi.mock("../../recordings/api/saveCalls", () => ({
  uploadRecordingToCloud: upload,
}));

const ROOT = "/home/u/Downloads/TavroNotes/1";
let shell: FakeShell;
let removed: string[];

beforeEach(() => {
  shell = installFakeShell();
  removed = [];
  shell.answers.set("path|resolve_directory", () => "/home/u/Downloads");
  shell.answers.set("path|join", (args) => (args.paths as string[]).join("/"));
  shell.answers.set("fs|exists", () => true);
  shell.answers.set("fs|read_file", () => [82, 73, 70, 70]);
  shell.answers.set("fs|read_text_file", () =>
    JSON.stringify({ segments: [[0, 1, "hi", ""]], summary: "S" }),
  );
  shell.answers.set("fs|remove", (args) => {
    removed.push(String(args.path));
    return null;
  });
  vi.spyOn(apiClient, "get").mockImplementation(async (path: string) => {
    if (path === "/auth/onedrive/status")
      return { data: { data: { connected: true } } };
    if (path === "/auth/google/status")
      return { data: { data: { connected: false } } };
    return { data: { data: {} } };
  });
  useAuthStore.setState({ token: "t", user: { id: 1, name: "Ada" } });
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(() => {
  shell.restore();
  vi.restoreAllMocks();
  upload.mockReset();
  useAuthStore.setState({ token: null, user: null });
});

const recording = (fields: Partial<RecordingInfo>): RecordingInfo => ({
  id: "r1",
  file_name: "Interview",
  file_location: "local",
  file_url: `${ROOT}/r1/interview.mp3`,
  transcript_location: `${ROOT}/r1/transcript.json`,
  ...fields,
});

describe("MoveToCloudButton", () => {
  it("deletes nothing when the upload fails", async () => {
    upload.mockRejectedValue(new Error("Upload refused"));
    render(
      <MoveToCloudButton recording={recording({})} onMoved={() => undefined} />,
    );
    fireEvent.click(screen.getByRole("button", { name: "Move to Cloud" }));
    expect(
      await screen.findByRole("alertdialog", { name: "Move Failed" }),
    ).toBeTruthy();
    expect(screen.getByText("Upload refused")).toBeTruthy();
    expect(removed).toEqual([]);
  });

  it("uploads with the audio's own name, then deletes only files inside the user's folder", async () => {
    upload.mockResolvedValue({ id: "r1" });
    const onMoved = vi.fn();
    render(
      <MoveToCloudButton
        recording={recording({
          transcript_location: "/etc/elsewhere/transcript.json",
        })}
        onMoved={onMoved}
      />,
    );
    fireEvent.click(screen.getByRole("button", { name: "Move to Cloud" }));
    await screen.findByRole("alertdialog", { name: "Moved to Cloud ✓" });
    expect(upload).toHaveBeenCalledWith(
      expect.objectContaining({
        fileName: "interview.mp3",
        cloudProvider: "onedrive",
        recordingType: "live",
        segments: [],
      }),
    );
    expect(removed).toEqual([`${ROOT}/r1/interview.mp3`]);
    expect(shell.callsTo("plugin:fs|read_text_file")).toHaveLength(0);
    fireEvent.click(screen.getByRole("button", { name: "OK" }));
    await waitFor(() => expect(onMoved).toHaveBeenCalledTimes(1));
  });
});
