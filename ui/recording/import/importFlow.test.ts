import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import { useAuthStore } from "../../session/auth/authStore";
import {
  FILE_CHANGED_TEXT,
  chunkRanges,
  defaultUploadName,
  discardUpload,
  importCheck,
  pollImportJob,
  saveUploadedRecording,
  startAudioImport,
  uploadInChunks,
  uploadPhaseLabel,
  usesChunks,
} from "./importFlow";
import { useUploadStore } from "./uploadStore";

const api = vi.hoisted(() => ({
  fetchActiveImportJob: vi.fn(),
  fetchImportJobStatus: vi.fn(),
  discardImportJob: vi.fn(),
  uploadPreRecorded: vi.fn(),
  initChunkedUpload: vi.fn(),
  uploadChunk: vi.fn(),
  finishChunkedUpload: vi.fn(),
}));
vi.mock("./importApi", async (original) => ({
  ...(await original<object>()),
  ...api,
}));
const saves = vi.hoisted(() => ({
  registerLocalRecording: vi.fn(),
  uploadRecordingToCloud: vi.fn(),
}));
vi.mock("../../recordings/api/saveCalls", () => saves);
vi.mock("../../recordings/api/autoSummarize", () => ({
  autoSummarize: vi.fn(),
}));
vi.mock("../../session/storage/saveDestination", () => ({
  resolveSaveDestination: async (l: string) => l,
}));

const MiB = 1_048_576;
let shell: FakeShell;
let file: Uint8Array;
let fileSizeReported: number;
let position: number;

beforeEach(() => {
  shell = installFakeShell();
  useUploadStore.getState().reset();
  file = new Uint8Array(0);
  position = 0;
  shell.answers.set("fs|stat", () => ({
    isFile: true,
    isDirectory: false,
    isSymlink: false,
    size: fileSizeReported,
    mtime: null,
  }));
  shell.answers.set("fs|open", () => {
    position = 0;
    return 41;
  });
  shell.answers.set("fs|fstat", () => ({ isFile: true, size: file.length }));
  shell.answers.set("fs|read", (args) => {
    const chunk = file.slice(position, position + Number(args.len));
    position += chunk.length;
    return chunk;
  });
  shell.answers.set("fs|read_file", () => file);
  shell.answers.set("resources|close", () => null);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(() => {
  shell.restore();
  vi.clearAllMocks();
  vi.useRealTimers();
  useAuthStore.setState({ token: null, user: null });
});

describe("import rules", () => {
  it.each([
    [10 * MiB, false, [10 * MiB]],
    [10 * MiB + 1, true, [5 * MiB, 5 * MiB, 1]],
    [12 * MiB, true, [5 * MiB, 5 * MiB, 2 * MiB]],
  ])("a file of %i bytes: chunked %s, pieces %j", (size, chunked, pieces) => {
    expect(usesChunks(size)).toBe(chunked);
    if (chunked)
      expect(chunkRanges(size).map((r) => r.end - r.start)).toEqual(pieces);
  });

  it.each([
    ["talk.MP3", 1_073_741_824, null],
    ["talk.wav", 1_073_741_825, "That file is larger than the 1 GB limit."],
    ["notes.txt", 10, 'Unsupported file type ".txt". Use WAV, MP3 or M4A.'],
    ["noextension", 10, 'Unsupported file type ".". Use WAV, MP3 or M4A.'],
  ])("%s of %i bytes → %j", (name, size, error) => {
    expect(importCheck(name, size)).toBe(error);
  });

  it.each([
    ["Quarterly review.m4a", "Quarterly review"],
    ["a".repeat(60) + ".wav", "a".repeat(50)],
    ["", "Uploaded recording"],
    [null, "Uploaded recording"],
  ])("default name of %j is %j", (name, expected) => {
    expect(defaultUploadName(name)).toBe(expected);
  });

  it.each([
    ["reading", "Preparing..."],
    ["uploading", "Uploading a.wav..."],
    ["transcribing", "Transcribing... this can take a few minutes."],
    ["ready", ""],
  ] as const)("phase %s reads %j", (phase, label) => {
    expect(uploadPhaseLabel(phase, "a.wav")).toBe(label);
  });
});

describe("chunked upload", () => {
  it("sends 3 chunks for one byte over 10 MiB, reading one chunk at a time, with progress 33, 67, 100", async () => {
    file = new Uint8Array(10 * MiB + 1).map((_, i) => i % 253);
    api.initChunkedUpload.mockResolvedValue({ upload_id: "u1" });
    const progress: number[] = [];
    const sent: Uint8Array[] = [];
    api.uploadChunk.mockImplementation(
      async (_id: string, _h: number, last: boolean, bytes: Uint8Array) => {
        sent.push(bytes);
        progress.push(useUploadStore.getState().progress ?? -1);
        return last ? { combined_file_path: "/srv/combined" } : null;
      },
    );
    api.finishChunkedUpload.mockResolvedValue({
      job_id: "j1",
      status: "queued",
    });
    const job = await uploadInChunks(
      "/home/u/talk.wav",
      "talk.wav",
      "wav",
      file.length,
    );
    expect(job.job_id).toBe("j1");
    expect(sent.map((b) => b.length)).toEqual([5 * MiB, 5 * MiB, 1]);
    expect(api.uploadChunk.mock.calls.map((c) => [c[1], c[2]])).toEqual([
      [0, false],
      [1, false],
      [2, true],
    ]);
    // Seen by each request: the progress of the chunks before it.
    expect(progress).toEqual([-1, 33, 67]);
    expect(useUploadStore.getState().progress).toBe(100);
    expect(shell.callsTo("plugin:fs|read_file")).toHaveLength(0);
    expect(shell.callsTo("plugin:resources|close")).toHaveLength(1);
    expect(api.initChunkedUpload).toHaveBeenCalledWith(
      3,
      file.length,
      "wav",
      "talk.wav",
      "english",
    );
    expect(api.finishChunkedUpload).toHaveBeenCalledWith(
      "/srv/combined",
      "talk.wav",
      "english",
    );
  });

  it.each([
    ["shrinks", 12 * MiB - 100],
    ["grows", 12 * MiB + 100],
  ])(
    "a file that %s during the upload fails clearly and the handle is closed",
    async (_name, actual) => {
      file = new Uint8Array(actual);
      let first = true;
      shell.answers.set("fs|fstat", () => ({ isFile: true, size: 12 * MiB }));
      api.initChunkedUpload.mockResolvedValue({ upload_id: "u1" });
      api.uploadChunk.mockImplementation(
        async (_i: string, _h: number, last: boolean) => {
          first = false;
          return last ? { combined_file_path: "/srv/c" } : null;
        },
      );
      await expect(
        uploadInChunks("/x/a.wav", "a.wav", "wav", 12 * MiB),
      ).rejects.toThrow(FILE_CHANGED_TEXT);
      expect(first).toBe(false);
      expect(api.finishChunkedUpload).not.toHaveBeenCalled();
      expect(shell.callsTo("plugin:resources|close")).toHaveLength(1);
    },
  );
});

describe("import flow", () => {
  it("refuses a file over the limit from its size, before reading any of it", async () => {
    fileSizeReported = 1_073_741_825;
    await startAudioImport("/home/u/huge.wav");
    expect(useUploadStore.getState()).toMatchObject({
      phase: "error",
      error: "That file is larger than the 1 GB limit.",
    });
    expect(shell.callsTo("plugin:fs|read_file")).toHaveLength(0);
    expect(api.fetchActiveImportJob).not.toHaveBeenCalled();
  });

  it("polls every 4 s until the job completes, then is ready with the transcript", async () => {
    vi.useFakeTimers();
    api.fetchImportJobStatus
      .mockResolvedValueOnce({ job_id: "j", status: "queued" })
      .mockResolvedValueOnce({ job_id: "j", status: "transcribing" })
      .mockResolvedValueOnce({
        job_id: "j",
        status: "complete",
        duration_seconds: 9,
        transcript: [[0, 1, "A", "Hello"]],
      });
    const done = pollImportJob("j");
    await vi.advanceTimersByTimeAsync(8000);
    await done;
    expect(api.fetchImportJobStatus).toHaveBeenCalledTimes(3);
    expect(useUploadStore.getState()).toMatchObject({
      phase: "ready",
      durationSeconds: 9,
    });
    expect(useUploadStore.getState().transcript[0]?.text).toBe("Hello");
  });

  it.each([
    [{ status: "failed", error_detail: "Corrupt audio" }, "Corrupt audio"],
    [{ status: "failed", error_detail: "" }, "Transcription failed."],
  ])("a failed job %j shows %s", async (job, text) => {
    api.fetchImportJobStatus.mockResolvedValue({ job_id: "j", ...job });
    await pollImportJob("j");
    expect(useUploadStore.getState()).toMatchObject({
      phase: "error",
      error: text,
    });
  });

  it("gives up after 30 minutes", async () => {
    vi.useFakeTimers();
    api.fetchImportJobStatus.mockResolvedValue({
      job_id: "j",
      status: "transcribing",
    });
    const done = pollImportJob("j");
    await vi.advanceTimersByTimeAsync(1_800_000 + 4000);
    await done;
    expect(useUploadStore.getState()).toMatchObject({
      phase: "error",
      error:
        "Transcription is taking longer than expected. Check back shortly.",
    });
  });

  it("a discard still on its way to the service leaves an import started after it alone", async () => {
    let answerDiscard: () => void = () => undefined;
    api.discardImportJob.mockReturnValue(
      new Promise<void>((resolve) => (answerDiscard = resolve)),
    );
    useUploadStore.setState({ phase: "error", jobId: "old", error: "x" });
    const discarding = discardUpload();
    expect(useUploadStore.getState().jobId).toBeNull();
    useUploadStore.setState({ phase: "transcribing", jobId: "new" });
    answerDiscard();
    await discarding;
    expect(api.discardImportJob).toHaveBeenCalledWith("old");
    expect(useUploadStore.getState()).toMatchObject({
      phase: "transcribing",
      jobId: "new",
    });
  });

  it("retries a failed save with the same recording id and folder", async () => {
    file = new Uint8Array([1, 2, 3]);
    useAuthStore.setState({ token: "t", user: { id: 7 } });
    const written: string[] = [];
    shell.answers.set("path|resolve_directory", () => "/home/u/Downloads");
    shell.answers.set("path|join", (args) =>
      (args.paths as string[]).join("/"),
    );
    shell.answers.set("fs|mkdir", () => null);
    shell.answers.set("fs|exists", () => false);
    shell.answers.set("fs|write_file", (args) => {
      written.push(String(args.path));
      return null;
    });
    shell.answers.set("fs|write_text_file", () => null);
    shell.answers.set("fs|rename", (args) => {
      written.push(`renamed:${String(args.newPath)}`);
      return null;
    });
    shell.answers.set("fs|sync_dir", () => null);
    useUploadStore.getState().set({
      phase: "ready",
      filePath: "/home/u/talk.mp3",
      fileName: "talk.mp3",
      jobId: "job-1",
      durationSeconds: 3,
    });
    saves.registerLocalRecording
      .mockRejectedValueOnce(new Error("Service unavailable"))
      .mockResolvedValueOnce({ id: "server-1" });
    expect(await saveUploadedRecording("Talk", ["Team"], "local")).toBe(false);
    expect(useUploadStore.getState()).toMatchObject({
      phase: "ready",
      error: "Service unavailable",
    });
    expect(await saveUploadedRecording("Talk", ["Team"], "local")).toBe(true);
    const ids = saves.registerLocalRecording.mock.calls.map(
      (c) => (c[0] as { id: string }).id,
    );
    expect(ids[0]).toBe(ids[1]);
    expect(saves.registerLocalRecording.mock.calls[1]![0]).toMatchObject({
      recordingType: "pre-recorded",
      preRecordedJobId: "job-1",
    });
    const folders = new Set(
      written
        .filter((w) => w.startsWith("renamed:"))
        .map((w) => w.split("/").slice(0, -1).join("/")),
    );
    expect([...folders]).toEqual([
      `renamed:/home/u/Downloads/TavroNotes/7/${ids[0]}`,
    ]);
    expect(written.some((w) => w.endsWith("/talk.mp3"))).toBe(true);
    expect(useUploadStore.getState().phase).toBe("idle");
  });
});
