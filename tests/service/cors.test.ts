// @vitest-environment node
import { describe, expect, it } from "vitest";
import { isLoopbackHost } from "./app";
import { useStandIn } from "./test-support";

const get = useStandIn();

const preflight = (
  origin: string,
  requestHeaders = "authorization, content-type",
) =>
  get().call("OPTIONS", "/api/table/user_data", {
    origin,
    headers: {
      "Access-Control-Request-Method": "POST",
      "Access-Control-Request-Headers": requestHeaders,
    },
  });

describe("CORS", () => {
  it.each([
    "app://localhost",
    "http://127.0.0.1:1420",
    "http://localhost:1420",
  ])(
    "grants the preflight of %s for the bearer header and JSON bodies",
    async (origin) => {
      const res = await preflight(origin);
      expect(res.status).toBe(204);
      expect(res.headers.get("access-control-allow-origin")).toBe(origin);
      expect(res.headers.get("access-control-allow-methods")).toContain(
        "DELETE",
      );
      expect(res.headers.get("access-control-allow-headers")).toMatch(
        /authorization/,
      );
      expect(res.headers.get("access-control-allow-headers")).toMatch(
        /content-type/,
      );
      expect(res.headers.get("access-control-allow-credentials")).toBeNull();
    },
  );

  it.each([
    ["another origin", "https://evil.example", "authorization"],
    ["a look-alike origin", "app://localhost.evil", "authorization"],
    [
      "a header the service does not take",
      "app://localhost",
      "authorization, x-secret",
    ],
  ])(
    "refuses the preflight of %s without any grant",
    async (_name, origin, headers) => {
      const res = await preflight(origin, headers);
      expect(res.status).toBe(403);
      expect(res.headers.get("access-control-allow-origin")).toBeNull();
    },
  );

  it("marks answers, refusals included, for the program's origin only", async () => {
    const ok = await get().call("GET", "/api/plans", {
      origin: "app://localhost",
    });
    expect(ok.headers.get("access-control-allow-origin")).toBe(
      "app://localhost",
    );
    expect(ok.headers.get("vary")).toContain("Origin");
    const refused = await get().call("GET", "/api/table/user_data", {
      origin: "app://localhost",
    });
    expect(refused.status).toBe(401);
    expect(refused.headers.get("access-control-allow-origin")).toBe(
      "app://localhost",
    );
    await get().control.setFaults({ serverError: 502 });
    const faulted = await get().call("GET", "/api/plans", {
      origin: "app://localhost",
    });
    expect(faulted.status).toBe(502);
    expect(faulted.headers.get("access-control-allow-origin")).toBe(
      "app://localhost",
    );
    const other = await get().call("GET", "/api/plans", {
      origin: "https://evil.example",
    });
    expect(other.headers.get("access-control-allow-origin")).toBeNull();
  });

  it("keeps test control away from web pages", async () => {
    for (const origin of ["app://localhost", "https://evil.example"]) {
      const res = await get().call("POST", "/__test/faults", {
        origin,
        body: { unauthorized: true },
      });
      expect(res.status).toBe(403);
      expect(res.headers.get("access-control-allow-origin")).toBeNull();
    }
    expect((await get().call("GET", "/api/plans")).status).toBe(200);
  });

  it("takes only JSON bodies, so a page cannot post a form where JSON is expected", async () => {
    const res = await get().call("POST", "/__test/faults", {
      body: "unauthorized=true",
      headers: { "Content-Type": "text/plain" },
    });
    expect(res.status).toBe(415);
  });
});

describe("host check", () => {
  it.each([
    ["127.0.0.1:8787", true],
    ["localhost:1", true],
    ["[::1]:8787", true],
    ["evil.example", false],
    ["127.0.0.1.evil.example:80", false],
    [undefined, false],
  ])("%s is loopback: %s", (host, expected) => {
    expect(isLoopbackHost(host)).toBe(expected);
  });

  it("refuses a call addressed to another host name", async () => {
    const { request } = await import("node:http");
    const url = new URL(get().standIn.origin);
    const status = await new Promise<number>((resolve, reject) => {
      const req = request(
        {
          host: url.hostname,
          port: url.port,
          path: "/__test/codes?email=a%40b.c",
          headers: { Host: "rebound.example" },
        },
        (res) => {
          res.resume();
          resolve(res.statusCode ?? 0);
        },
      );
      req.on("error", reject);
      req.end();
    });
    expect(status).toBe(421);
  });
});
