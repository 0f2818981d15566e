import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAuthStore } from "../../session/auth/authStore";
import { recorder } from "../session/recorder";
import type { RecordingStatus } from "../../common/windows/recordingStatus";
import { useRecordingStore } from "../store/recordingStore";
import { installRecordingSaver } from "./installSaver";

vi.mock("../session/recorder", () => ({
  recorder: { setSaver: vi.fn(), saveInBackground: vi.fn() },
}));
vi.mock("./recordingSaver", () => ({ RecordingSaveJobs: class {} }));

beforeEach(() => {
  vi.useFakeTimers();
  installRecordingSaver();
  vi.mocked(recorder.saveInBackground).mockClear();
  useRecordingStore.setState({ status: "idle" });
  useAuthStore.setState({ token: "t", user: { id: 1 }, hydrated: true });
});
afterEach(() => {
  vi.useRealTimers();
});

describe("a sign-out while a recording is finished", () => {
  it.each<{ finish: RecordingStatus; then: RecordingStatus; saves: number }>([
    { finish: "stopping", then: "reviewing", saves: 1 },
    { finish: "recording", then: "reviewing", saves: 1 },
    { finish: "stopping", then: "idle", saves: 0 },
  ])(
    "from $finish, a finish of ten minutes that ends $then: saved in the background $saves time(s)",
    async ({ finish, then, saves }) => {
      useRecordingStore.setState({ status: finish });
      useAuthStore.setState({ token: null, user: null });
      // An on-device pass over a long recording.
      await vi.advanceTimersByTimeAsync(10 * 60_000);
      expect(recorder.saveInBackground).not.toHaveBeenCalled();
      useRecordingStore.setState({ status: then });
      // Later changes (a new recording under review) are none of its business.
      useRecordingStore.setState({ status: "reviewing" });
      expect(vi.mocked(recorder.saveInBackground).mock.calls).toEqual(
        Array.from({ length: saves }, () => [expect.any(String)]),
      );
    },
  );

  it("a recording already under review is saved at once", () => {
    useRecordingStore.setState({ status: "reviewing" });
    useAuthStore.setState({ token: null, user: null });
    expect(recorder.saveInBackground).toHaveBeenCalledTimes(1);
  });
});
