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
import { resetSettingsStoreForTest } from "../../native/store";
import { useAlertStore } from "../../common/alerts/alertStore";
import { startHttpStub, type HttpStub } from "../../native/testing/httpStub";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import { useAuthStore } from "../auth/authStore";
import { API_TIMEOUT_MS, apiClient } from "./apiClient";
import { resetStorageAlertThrottleForTest } from "./storageFull";

let stub: HttpStub;
let shell: FakeShell;

beforeAll(async () => {
  stub = await startHttpStub();
});
afterAll(async () => {
  await stub.close();
});
beforeEach(() => {
  shell = installFakeShell();
  resetSettingsStoreForTest();
  resetStorageAlertThrottleForTest();
  useAlertStore.setState({ queue: [] });
  useAuthStore.setState({ token: null, user: null, hydrated: true });
  vi.spyOn(console, "info").mockImplementation(() => undefined);
});
afterEach(() => {
  shell.restore();
  vi.restoreAllMocks();
});

async function signIn(token: string): Promise<void> {
  await useAuthStore.getState().login(token, { id: 1 });
}

describe("apiClient hooks", () => {
  it("sends the current token as a bearer header, and none while signed out", async () => {
    stub.routes.set("/ok", { status: 200, body: { data: 1 } });
    await apiClient.get(stub.url + "/ok");
    await signIn("tok-1");
    const answer = await apiClient.get(stub.url + "/ok");
    expect(answer.data).toEqual({ data: 1 });
    expect(stub.requests.slice(-2).map((r) => r.authorization)).toEqual([
      undefined,
      "Bearer tok-1",
    ]);
  });

  it("a 401 signs the session out and still rejects the call", async () => {
    stub.routes.set("/denied", { status: 401, body: { message: "expired" } });
    await signIn("tok-1");
    await expect(apiClient.get(stub.url + "/denied")).rejects.toMatchObject({
      response: { status: 401 },
    });
    await vi.waitFor(() => expect(useAuthStore.getState().token).toBeNull());
    expect(shell.credential.value).toBeNull();
  });

  it("a 401 answered for an earlier token keeps a session signed in since", async () => {
    let release: () => void = () => undefined;
    const gate = new Promise<void>((resolve) => (release = resolve));
    stub.routes.set("/late", { status: 401, body: {} });
    await signIn("old");
    const pending = apiClient.get(stub.url + "/late", {
      // Hold the request until the user has signed out and in again.
      adapter: async (config) => {
        await gate;
        const { default: axios } = await import("axios");
        const adapter = axios.getAdapter(axios.defaults.adapter);
        return adapter({ ...config, adapter: undefined });
      },
    });
    await useAuthStore.getState().logout();
    await signIn("new");
    release();
    await expect(pending).rejects.toMatchObject({ response: { status: 401 } });
    await new Promise((r) => setTimeout(r, 20));
    expect(useAuthStore.getState().token).toBe("new");
    expect(shell.credential.value).toBe("new");
  });

  it("a 402 storage-full answer shows the alert and rejects; other 402s show nothing", async () => {
    stub.routes.set("/full", {
      status: 402,
      body: { data: { error_code: "STORAGE_LIMIT_REACHED" } },
    });
    stub.routes.set("/pay", {
      status: 402,
      body: { data: { error_code: "PAYMENT_REQUIRED" } },
    });
    await expect(apiClient.post(stub.url + "/pay", {})).rejects.toBeTruthy();
    expect(useAlertStore.getState().queue).toHaveLength(0);
    await expect(apiClient.post(stub.url + "/full", {})).rejects.toMatchObject({
      response: { status: 402 },
    });
    expect(useAlertStore.getState().queue.map((a) => a.title)).toEqual([
      "TavroDrive Storage Full",
    ]);
  });

  it("a call the service never answers fails once the client's time-out has run out", async () => {
    stub.routes.set("/silent", { status: 200, hang: true });
    expect(apiClient.defaults.timeout).toBe(API_TIMEOUT_MS);
    const saved = apiClient.defaults.timeout;
    apiClient.defaults.timeout = 100; // the default, made small enough for a test
    try {
      await expect(apiClient.get(stub.url + "/silent")).rejects.toMatchObject({
        message: "timeout of 100ms exceeded",
      });
    } finally {
      apiClient.defaults.timeout = saved;
    }
  });
});
