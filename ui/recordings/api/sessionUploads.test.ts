// @vitest-environment node
import {
  afterAll,
  beforeAll,
  beforeEach,
  describe,
  expect,
  it,
  vi,
} from "vitest";
import { SEED_EMAILS } from "../../../tests/service/state/seeds";
import {
  startSavingTestBed,
  type SavingTestBed,
} from "../testing/savingTestBed";

let bed: SavingTestBed;
let saveCalls: typeof import("./saveCalls");
let auth: typeof import("../../session/auth/authStore");

beforeAll(async () => {
  bed = await startSavingTestBed();
  saveCalls = await import("./saveCalls");
  auth = await import("../../session/auth/authStore");
}, 60000);
afterAll(async () => {
  vi.restoreAllMocks();
  await bed.close();
});
beforeEach(async () => {
  await bed.reset();
  vi.spyOn(console, "info").mockImplementation(() => undefined);
  await bed.signIn(SEED_EMAILS.individual);
});

const UPLOADS = [
  {
    name: "the cloud upload",
    path: "/database/cloud/upload",
    send: () =>
      saveCalls.uploadRecordingToCloud({
        recordingId: "r1",
        bytes: new Uint8Array(44),
        fileName: "recording.wav",
        title: "Standup",
        tags: [],
        durationSeconds: 1,
        segments: [],
        recordingType: "live",
      }),
  },
  {
    name: "a photo upload",
    path: "/database/recording/:id/attachments",
    send: () =>
      saveCalls.uploadAttachment({
        recordingId: "r1",
        bytes: new Uint8Array([1]),
        fileName: "board.png",
        contentType: "image/png",
      }),
  },
];

describe("uploads sent with the session's token", () => {
  it.each(UPLOADS)(
    "$name answered 401 ends the session it was sent with",
    async ({ path, send }) => {
      await bed.control.addFaultRule({ path, status: 401 });
      await expect(send()).rejects.toMatchObject({ status: 401 });
      await vi.waitFor(() =>
        expect(auth.useAuthStore.getState()).toMatchObject({
          token: null,
          user: null,
          signingOut: false,
        }),
      );
    },
  );

  it.each(UPLOADS)(
    "$name answered 401 after an account switch keeps the session signed in since",
    async ({ path, send }) => {
      await bed.control.addFaultRule({ path, status: 401 });
      const held = bed.hold("http|fetch_send", "/api/database/");
      const upload = send();
      await held.reached;
      await bed.signIn(SEED_EMAILS.enterpriseMember);
      const { token } = auth.useAuthStore.getState();
      held.release();
      await expect(upload).rejects.toMatchObject({ status: 401 });
      expect(auth.useAuthStore.getState()).toMatchObject({
        token,
        signingOut: false,
      });
    },
  );

  it("other answers leave the session alone", async () => {
    await bed.control.addFaultRule({
      path: "/database/cloud/upload",
      status: 403,
    });
    await expect(UPLOADS[0]!.send()).rejects.toMatchObject({ status: 403 });
    expect(auth.useAuthStore.getState().signingOut).toBe(false);
    expect(auth.useAuthStore.getState().token).toBeTruthy();
  });
});
