import { act, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import { UploadRecordingButton } from "./UploadRecordingButton";
import {
  usePickedImportStore,
  useUploadStore,
  type UploadFields,
} from "./uploadStore";

// The save dialog is drawn by its own module; here only whether the button raises it matters.
vi.mock("../dialogs/SaveRecordingDialog", () => ({
  SaveRecordingDialog: (props: { defaultName: string; saving: boolean }) => (
    <div role="dialog" aria-label="Save Recording">
      {props.defaultName}
      {props.saving ? " saving" : ""}
    </div>
  ),
}));

let shell: FakeShell;

beforeEach(() => {
  shell = installFakeShell();
  useUploadStore.getState().reset();
  usePickedImportStore.getState().setPicked(null);
  shell.answers.set("dialog|open", () => "/home/u/Board meeting.mp3");
  shell.answers.set("fs|stat", () => ({
    isFile: true,
    isDirectory: false,
    isSymlink: false,
    size: 3 * 1_048_576,
    mtime: null,
  }));
});
afterEach(() => shell.restore());

const home = () =>
  render(
    <MemoryRouter>
      <UploadRecordingButton />
    </MemoryRouter>,
  );

async function pickFile() {
  fireEvent.click(screen.getByText("Upload a recording"));
  await screen.findByRole("dialog", { name: "Upload Recording" });
}

describe("the import's view after leaving Home and coming back", () => {
  it.each<[string, Partial<UploadFields>, (view: HTMLElement) => void]>([
    [
      "an upload under way keeps its dialog, progress and Cancel",
      { phase: "uploading", progress: 40, fileName: "Board meeting.mp3" },
      (view) => {
        expect(view.textContent).toContain("Board meeting.mp3");
        expect(view.textContent).toContain(
          "Uploading Board meeting.mp3... 40%",
        );
        expect(
          screen.getByRole("button", { name: "Cancel" }),
        ).not.toBeDisabled();
      },
    ],
    [
      "a transcript that became ready meanwhile brings its save dialog",
      { phase: "ready", fileName: "Board meeting.mp3", jobId: "job-1" },
      (view) => expect(view.textContent).toBe("Board meeting"),
    ],
  ])("%s", async (_, whileAway, expectView) => {
    const first = home();
    await pickFile();
    act(() =>
      useUploadStore.getState().set({ phase: "reading", fileName: "x" }),
    );
    first.unmount(); // another screen took the main window

    act(() => useUploadStore.getState().set(whileAway));
    home();
    const name =
      whileAway.phase === "ready" ? "Save Recording" : "Upload Recording";
    expectView(screen.getByRole("dialog", { name }));
  });

  it("Cancel after coming back forgets the file and discards the import", async () => {
    const first = home();
    await pickFile();
    act(() =>
      useUploadStore
        .getState()
        .set({ phase: "transcribing", fileName: "Board meeting.mp3" }),
    );
    first.unmount();
    home();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(useUploadStore.getState().phase).toBe("idle");
    expect(usePickedImportStore.getState().picked).toBeNull();
  });

  it("a sign-out forgets the picked file with the import", async () => {
    const { runSignOutResets } =
      await import("../../session/auth/signOutResets");
    home();
    await pickFile();
    act(() => runSignOutResets());
    expect(usePickedImportStore.getState().picked).toBeNull();
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
