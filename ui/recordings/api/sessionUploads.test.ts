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
let bound: typeof import("../../session/api/boundSession");
let recordings: typeof import("./recordingsApi");

beforeAll(async () => {
  bed = await startSavingTestBed();
  saveCalls = await import("./saveCalls");
  auth = await import("../../session/auth/authStore");
  bound = await import("../../session/api/boundSession");
  recordings = await import("./recordingsApi");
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

  it.each([
    ...UPLOADS.map((upload) => ({
      ...upload,
      hold: async () => bed.hold("http|fetch_send", "/api/database/"),
    })),
    {
      name: "a registration made for the session",
      path: "/database/upload",
      send: () =>
        saveCalls.registerLocalRecording(
          {
            id: "r1",
            fileName: "Standup",
            fileTags: [],
            audioPath: "/home/tester/Downloads/TavroNotes/1/r1/recording.wav",
            transcriptPath:
              "/home/tester/Downloads/TavroNotes/1/r1/transcript.json",
            durationSeconds: 1,
            recordingType: "live",
          },
          bound.bindCurrentSession()!,
        ),
      hold: () => bed.holdAnswer("/database/upload"),
    },
  ])(
    "$name answered 401 after an account switch keeps the session signed in since, and is no verdict",
    async ({ path, send, hold }) => {
      await bed.control.addFaultRule({ path, status: 401 });
      const held = await hold();
      const upload = send();
      await held.reached;
      await bed.signIn(SEED_EMAILS.enterpriseMember);
      const { token } = auth.useAuthStore.getState();
      held.release();
      await expect(upload).rejects.toBeInstanceOf(bound.SessionEndedError);
      expect(auth.useAuthStore.getState()).toMatchObject({
        token,
        signingOut: false,
      });
    },
  );

  it.each([
    ...UPLOADS,
    {
      name: "a call of the service client",
      path: "/database/recording/:id",
      send: () => recordings.fetchRecording("r1"),
    },
  ])(
    "$name sent without a token and answered 401 does not undo a sign-in under way",
    async ({ path, send }) => {
      await auth.useAuthStore.getState().logout();
      const storing = bed.hold("credential-store|set");
      const { token, user } = await bed.control.mintToken(
        SEED_EMAILS.individual,
      );
      const signingIn = auth.useAuthStore.getState().login(token, user);
      await storing.reached;
      await expect(send()).rejects.toMatchObject(
        path === "/database/recording/:id"
          ? { response: { status: 401 } }
          : { status: 401 },
      );
      storing.release();
      await signingIn;
      expect(auth.useAuthStore.getState()).toMatchObject({
        token,
        signingOut: false,
      });
      expect(bed.shell.credential.value).toBe(token);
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
