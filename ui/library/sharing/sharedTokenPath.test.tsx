// The share token from a route reaches the service's sharing path only when it cannot step out of
// it. Runs the real service client against a loopback server, so the path that would go out is seen.
import { render, screen } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { MemoryRouter, Route, Routes } from "react-router-dom";
import {
  afterAll,
  beforeAll,
  beforeEach,
  describe,
  expect,
  it,
  vi,
} from "vitest";
import { startHttpStub, type HttpStub } from "../../native/testing/httpStub";

let stub: HttpStub;
let api: typeof import("./shareApi");
let view: typeof import("./SharedRecordingScreen");

beforeAll(async () => {
  stub = await startHttpStub();
  // The service address is fixed when the pages' configuration loads.
  vi.stubEnv("TN_API_BASE_URL", `${stub.url}/api`);
  api = await import("./shareApi");
  view = await import("./SharedRecordingScreen");
  const { useAuthStore } = await import("../../session/auth/authStore");
  useAuthStore.setState({ token: "tok-1", user: { id: 1, name: "Ada" } });
});
afterAll(async () => {
  vi.unstubAllEnvs();
  await stub.close();
});
beforeEach(() => {
  stub.requests.length = 0;
  stub.routes.clear();
});

const UNUSABLE = ["..", ".", "a\nb", "\u0000", "x\u007fy"];
const USABLE = ["a..b", "a.b", "dGhpcy1pcy1hX3Rva2Vu-_8", "abc d", "..a"];

describe("the shared-recording call", () => {
  it.each(UNUSABLE)("never sends the token %j", async (token) => {
    await expect(api.fetchSharedRecording(token)).rejects.toThrow(
      api.UNUSABLE_SHARE_LINK_TEXT,
    );
    expect(stub.requests).toEqual([]);
  });

  it.each(USABLE)(
    "sends the token %j in its own path segment",
    async (token) => {
      stub.routes.set(`/api/sharing/view/${encodeURIComponent(token)}`, {
        status: 200,
        body: { data: { title: "Weekly" } },
      });
      await expect(api.fetchSharedRecording(token)).resolves.toEqual({
        title: "Weekly",
      });
      expect(stub.requests).toEqual([
        {
          method: "GET",
          path: `/api/sharing/view/${encodeURIComponent(token)}`,
          authorization: "Bearer tok-1",
        },
      ]);
    },
  );
});

describe("the shared view reached by route", () => {
  const showAt = (route: string) =>
    render(
      <QueryClientProvider client={new QueryClient()}>
        <MemoryRouter initialEntries={[route]}>
          <Routes>
            <Route
              path="/shared/:token"
              element={<view.SharedRecordingScreen />}
            />
          </Routes>
        </MemoryRouter>
      </QueryClientProvider>,
    );

  it.each(["/shared/%2E%2E", "/shared/%2e.", "/shared/a%0Ab"])(
    "%s calls nothing and says the link is invalid",
    async (route) => {
      showAt(route);
      expect(await screen.findByText("Unable to Load")).toBeTruthy();
      expect(
        screen.getByText("This share link is invalid or has expired."),
      ).toBeTruthy();
      expect(stub.requests).toEqual([]);
    },
  );

  it("a usable token is asked for and shown", async () => {
    stub.routes.set("/api/sharing/view/a..b", {
      status: 200,
      body: { data: { title: "Weekly" } },
    });
    showAt("/shared/a..b");
    expect((await screen.findAllByText("Weekly")).length).toBeGreaterThan(0);
    expect(stub.requests.map((r) => r.path)).toEqual([
      "/api/sharing/view/a..b",
    ]);
  });
});
