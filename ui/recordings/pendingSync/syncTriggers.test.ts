// The queue's triggers: a signed-in start runs the queue at once, and the minute timer runs it
// again only while something of the user's waits, even when that is just the photos of a
// recording already on the service.
import {
  afterAll,
  afterEach,
  beforeAll,
  beforeEach,
  describe,
  expect,
  it,
  vi,
} from "vitest";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import { useAuthStore } from "../../session/auth/authStore";
import {
  PENDING_SYNC_INTERVAL_MS,
  PENDING_SYNC_KEY,
  type PendingSyncEntry,
} from "./pendingEntries";
import { usePendingSyncStore } from "./pendingSyncStore";
import { syncPendingRecordings } from "./syncRun";
import {
  resetPendingSyncTriggersForTest,
  startPendingSync,
} from "./syncTriggers";

vi.mock("./syncRun", () => ({
  syncPendingRecordings: vi.fn(async () => undefined),
}));

const folder = "/home/tester/Downloads/TavroNotes/1/r1";

/** A recording the service already has, stored with the one photo it could not take yet. */
const photosOnly: PendingSyncEntry = {
  id: "r1",
  userId: "1",
  kind: "register-local",
  title: "Standup",
  tags: [],
  audioPath: `${folder}/recording.wav`,
  audioFileName: "recording.wav",
  transcriptPath: `${folder}/transcript.json`,
  durationSeconds: 42,
  language: "english",
  recordingType: "live",
  createdAt: "2026-01-05T09:00:00.000Z",
  attachments: [
    {
      path: `${folder}/attachments/p1_board.png`,
      fileName: "board.png",
      contentType: "image/png",
      timestampSec: 12,
    },
  ],
  attempts: 1,
  lastError: "Down for maintenance",
  heldBackTurn: 1,
  deliveredId: "r1",
};

let shell: FakeShell;

beforeAll(() => {
  shell = installFakeShell();
  // Every row is the same user, so a subscription left by an earlier row sees no change.
  useAuthStore.setState({ token: "t", user: { id: 1 }, hydrated: true });
});
afterAll(() => shell.restore());
beforeEach(() => {
  vi.useFakeTimers();
  shell.settings.clear();
  usePendingSyncStore.setState({ entries: [], photosWaiting: 0 });
  vi.mocked(syncPendingRecordings).mockClear();
});
afterEach(() => {
  vi.useRealTimers();
  resetPendingSyncTriggersForTest();
});

describe("the pending-sync triggers", () => {
  it.each([
    {
      waiting: "only photos of a delivered recording",
      stored: [photosOnly],
      photosWaiting: 1,
      starts: "a run",
      timedRuns: [[{ retryRefused: false }]],
    },
    {
      waiting: "nothing",
      stored: [],
      photosWaiting: 0,
      starts: "none",
      timedRuns: [],
    },
  ])(
    "with $waiting waiting, the minute timer starts $starts",
    async ({ stored, photosWaiting, timedRuns }) => {
      shell.settings.set(PENDING_SYNC_KEY, stored);
      startPendingSync();
      // Signed in at start: one run at once, which also retries refused uploads.
      expect(vi.mocked(syncPendingRecordings).mock.calls).toEqual([
        [{ retryRefused: true }],
      ]);
      vi.mocked(syncPendingRecordings).mockClear();

      await vi.advanceTimersByTimeAsync(PENDING_SYNC_INTERVAL_MS - 1);
      // No recording is listed as waiting either way.
      expect(usePendingSyncStore.getState()).toMatchObject({
        entries: [],
        photosWaiting,
      });
      expect(vi.mocked(syncPendingRecordings).mock.calls).toEqual([]);
      await vi.advanceTimersByTimeAsync(1);
      expect(vi.mocked(syncPendingRecordings).mock.calls).toEqual(timedRuns);
    },
  );
});
