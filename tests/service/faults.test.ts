// @vitest-environment node
import { describe, expect, it } from "vitest";
import { SEED_EMAILS } from "./state/seeds";
import { dig, useStandIn } from "./test-support";

const get = useStandIn({ contactUrl: "https://site.example/contact" });

describe("global fault switches", () => {
  it.each([
    [{ unauthorized: true }, 401, "UNAUTHORIZED"],
    [{ storageFull: true }, 402, "STORAGE_LIMIT_REACHED"],
    [{ serverError: true }, 500, "INTERNAL_SERVER_ERROR"],
    [{ serverError: 503 }, 503, "INTERNAL_SERVER_ERROR"],
  ])(
    "%j answers every service call, public and signed-in, with %i",
    async (switches, status, code) => {
      const { token } = await get().signIn(SEED_EMAILS.individual);
      await get().control.setFaults(switches);
      for (const [method, path] of [
        ["GET", "/api/plans"],
        ["GET", "/api/table/user_data"],
        ["POST", "/api/database/login"],
        ["GET", "/api/no/such/endpoint"],
      ] as const) {
        const res = await get().call(method, path, {
          token,
          body:
            method === "POST" ? { email: SEED_EMAILS.individual } : undefined,
        });
        expect(res.status).toBe(status);
        expect(dig(res.body, "data", "error_code")).toBe(code);
      }
    },
  );

  it("puts the contact address into the storage-full answer", async () => {
    await get().control.setFaults({ storageFull: true });
    const res = await get().call("GET", "/api/plans");
    expect(res.body).toMatchObject({
      data: {
        error_code: "STORAGE_LIMIT_REACHED",
        contact_us_url: "https://site.example/contact",
      },
    });
  });

  it("leaves test control and CORS preflight alone", async () => {
    await get().control.setFaults({ unauthorized: true, hang: true });
    expect(await get().control.isUp()).toBe(true);
    const pre = await get().call("OPTIONS", "/api/plans", {
      origin: "app://localhost",
      headers: { "Access-Control-Request-Method": "GET" },
    });
    expect(pre.status).toBe(204);
  });

  it("a slow answer misses a short client time-out, then answers normally", async () => {
    await get().control.setFaults({ delayMs: 400 });
    await expect(
      get().call("GET", "/api/plans", { signal: AbortSignal.timeout(50) }),
    ).rejects.toThrow();
    const res = await get().call("GET", "/api/plans");
    expect(res.status).toBe(200);
  });

  it("no answer holds the call until the reset drops it", async () => {
    await get().control.setFaults({ hang: true });
    const held = get().call("GET", "/api/plans");
    const outcome = held.then(
      () => "answered",
      () => "failed",
    );
    await waitFor(async () =>
      (await get().control.requests()).some((r) => r.path === "/api/plans"),
    );
    const reset = (await get().control.reset()) as {
      releasedConnections: number;
    };
    expect(reset.releasedConnections).toBe(1);
    expect(await outcome).toBe("failed");
    expect((await get().call("GET", "/api/plans")).status).toBe(200);
  });

  it("drop closes the connection without an answer", async () => {
    await get().control.setFaults({ drop: true });
    await expect(get().call("GET", "/api/plans")).rejects.toThrow();
  });

  it("clearing restores normal answers", async () => {
    await get().control.setFaults({ unauthorized: true });
    await get().control.clearFaults();
    expect((await get().call("GET", "/api/plans")).status).toBe(200);
  });

  it.each([
    [{ unauthorized: "yes" }],
    [{ serverError: 404 }],
    [{ delayMs: -1 }],
    [{ everything: true }],
  ])("refuses the bad switch %j", async (switches) => {
    await expect(
      get().control.setFaults(switches as never),
    ).rejects.toMatchObject({ status: 400 });
  });
});

describe("per-endpoint fault rules", () => {
  it.each([
    ["RATE_LIMIT_EXCEEDED", 429, {}],
    ["ACCOUNT_NOT_CREATED", 400, {}],
    ["INTERNAL_SERVER_ERROR", 500, {}],
    ["TIMEOUT", 408, {}],
    ["NETWORK_ERROR", 400, {}],
    [
      "STORAGE_LIMIT_REACHED",
      402,
      { contact_us_url: "https://site.example/contact" },
    ],
    [
      "CONTACT_US_REQUIRED",
      403,
      { contact_us_required: true, max_users: 5, details: expect.any(String) },
    ],
  ])(
    "errorCode %s answers %i with its code",
    async (errorCode, status, data) => {
      await get().control.addFaultRule({ path: "/database/login", errorCode });
      const res = await get().call("POST", "/api/database/login", {
        body: { email: SEED_EMAILS.individual },
      });
      expect(res.status).toBe(status);
      expect(res.body).toMatchObject({
        message: expect.any(String),
        data: { error_code: errorCode, ...data },
      });
    },
  );

  it("a 403 with a message of its own, and a details text when asked", async () => {
    await get().control.addFaultRule({
      path: "/database/login",
      status: 403,
      message: "Account suspended",
      details: "Call us",
    });
    const res = await get().call("POST", "/api/database/login", {
      body: { email: SEED_EMAILS.individual },
    });
    expect(res.status).toBe(403);
    expect(res.body).toMatchObject({
      message: "Account suspended",
      data: { error_code: "FORBIDDEN", details: "Call us" },
    });
  });

  it("acts only on its method and path, a given number of times", async () => {
    await get().control.addFaultRule({
      method: "POST",
      path: "/auth/verify-otp",
      status: 500,
      times: 1,
    });
    expect((await get().call("GET", "/api/plans")).status).toBe(200);
    const body = {
      email: SEED_EMAILS.individual,
      otp_code: "0000",
      purpose: "login",
    };
    expect(
      (await get().call("POST", "/api/auth/verify-otp", { body })).status,
    ).toBe(500);
    expect(
      (await get().call("POST", "/api/auth/verify-otp", { body })).status,
    ).toBe(400);
  });

  it("with bodyIncludes acts only on the calls whose body holds the text, and the others still read their body", async () => {
    const { token } = await get().signIn(SEED_EMAILS.individual);
    await get().control.addFaultRule({
      path: "/database/upload",
      bodyIncludes: '"id":"broken"',
      status: 500,
    });
    const register = (id: string) =>
      get().call("POST", "/api/database/upload", {
        token,
        body: {
          id,
          file_name: `Title ${id}`,
          file_url: `/home/u/Downloads/TavroNotes/1/${id}/recording.wav`,
          duration: 3,
          recording_type: "live",
          source: "desktop",
        },
      });
    expect((await register("broken")).status).toBe(500);
    expect((await register("fine")).status).toBe(200);
    expect((await register("broken")).status).toBe(500);
    expect(
      (await get().control.recordings()).map((r) => r.record.file_name),
    ).toEqual(["Title fine"]);
  });

  it("a trailing * covers a family of endpoints", async () => {
    const { token } = await get().signIn(SEED_EMAILS.individual);
    await get().control.addFaultRule({ path: "/auth/google/*", status: 502 });
    expect(
      (await get().call("GET", "/api/auth/google/status", { token })).status,
    ).toBe(502);
    expect(
      (await get().call("GET", "/api/auth/google/authorize", { token })).status,
    ).toBe(502);
    expect(
      (await get().call("GET", "/api/auth/onedrive/status", { token })).status,
    ).toBe(200);
  });

  it("answers a complete body of the test's choosing", async () => {
    await get().control.addFaultRule({
      path: "/plans",
      status: 200,
      body: { data: { plans: [], contact_us_url: "x" } },
    });
    const res = await get().call("GET", "/api/plans");
    expect(res.body).toEqual({ data: { plans: [], contact_us_url: "x" } });
  });

  it("can hold one endpoint while others answer, and is removed by id", async () => {
    const id = await get().control.addFaultRule({ path: "/plans", hang: true });
    await expect(
      get().call("GET", "/api/plans", { signal: AbortSignal.timeout(200) }),
    ).rejects.toThrow();
    expect(
      (
        await get().call("POST", "/api/database/login", {
          body: { email: SEED_EMAILS.individual },
        })
      ).status,
    ).toBe(200);
    await get().control.removeFaultRule(id);
    expect((await get().call("GET", "/api/plans")).status).toBe(200);
  });

  it("takes precedence over the global switches", async () => {
    await get().control.setFaults({ unauthorized: true });
    await get().control.addFaultRule({
      path: "/plans",
      errorCode: "RATE_LIMIT_EXCEEDED",
    });
    expect((await get().call("GET", "/api/plans")).status).toBe(429);
    expect((await get().call("GET", "/api/table/user_data")).status).toBe(401);
  });

  it.each([
    [{ status: 500 }],
    [{ path: "plans", status: 500 }],
    [{ path: "/plans" }],
    [{ path: "/plans", status: 700 }],
    [{ path: "/plans", status: 500, times: 0 }],
    [{ path: "/plans", status: 500, colour: "red" }],
    [{ path: "/plans", status: 500, bodyIncludes: "" }],
  ])("refuses the bad rule %j", async (rule) => {
    await expect(
      get().control.addFaultRule(rule as never),
    ).rejects.toMatchObject({ status: 400 });
  });

  it("reset removes every switch and rule", async () => {
    await get().control.setFaults({ storageFull: true });
    await get().control.addFaultRule({ path: "/plans", status: 500 });
    await get().control.reset();
    expect((await get().call("GET", "/api/plans")).status).toBe(200);
    expect(
      (
        await get().call("POST", "/api/database/login", {
          body: { email: SEED_EMAILS.individual },
        })
      ).status,
    ).toBe(200);
  });
});

async function waitFor(
  check: () => Promise<boolean>,
  timeoutMs = 5000,
): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error("condition not met in time");
    await new Promise((r) => setTimeout(r, 20));
  }
}
