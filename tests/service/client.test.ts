// @vitest-environment node
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { StandInProcess, stopByPid } from "./client";
import { SEED_EMAILS } from "./state/seeds";

const alive = (pid: number): boolean => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

describe("stand-in as a child process", () => {
  let standIn: StandInProcess;
  const lines: string[] = [];

  beforeAll(async () => {
    standIn = await StandInProcess.start({ onLog: (line) => lines.push(line) });
  }, 30000);
  afterAll(async () => {
    await standIn?.stop();
  });

  it("listens on a free loopback port and answers", async () => {
    expect(standIn.origin).toMatch(/^http:\/\/127\.0\.0\.1:\d+$/);
    expect(standIn.apiBaseUrl).toBe(`${standIn.origin}/api`);
    expect(await standIn.isUp()).toBe(true);
    expect(alive(standIn.pid)).toBe(true);
  });

  it("hands out codes to tests and prints them in its log, never a token", async () => {
    const since = Date.now();
    const res = await fetch(`${standIn.apiBaseUrl}/database/login`, {
      method: "POST",
      headers: {
        "Content-Type": "application/json",
        Origin: "app://localhost",
      },
      body: JSON.stringify({ email: SEED_EMAILS.individual }),
    });
    expect(res.status).toBe(200);
    const code = await standIn.waitForCode(SEED_EMAILS.individual, { since });
    await expect
      .poll(() =>
        lines.some(
          (l) => l.includes(SEED_EMAILS.individual) && l.includes(code),
        ),
      )
      .toBe(true);
    const { token } = await standIn.mintToken(SEED_EMAILS.individual);
    await fetch(`${standIn.apiBaseUrl}/table/user_data`, {
      headers: { Authorization: `Bearer ${token}` },
    });
    await expect
      .poll(() => lines.some((l) => l.includes("/api/table/user_data")))
      .toBe(true);
    expect(lines.some((l) => l.includes(token))).toBe(false);
  });

  it("records the calls it received for tests to inspect", async () => {
    await standIn.clearRequests();
    await fetch(`${standIn.apiBaseUrl}/plans`, {
      headers: { Origin: "app://localhost" },
    });
    expect(await standIn.requests()).toEqual([
      expect.objectContaining({
        method: "GET",
        path: "/api/plans",
        outcome: 200,
        hadBearer: false,
        bearerUser: null,
        origin: "app://localhost",
      }),
    ]);
  });

  it("stops by its PID", async () => {
    const other = await StandInProcess.start();
    await stopByPid(other.pid);
    await expect.poll(() => alive(other.pid)).toBe(false);
    expect(await other.isUp()).toBe(false);
  }, 30000);

  it("reports a start that fails, with the reason", async () => {
    await expect(
      StandInProcess.start({ env: { TN_STANDIN_SIGNING_KEY: "too-short" } }),
    ).rejects.toThrow(/at least 32 bytes/);
  }, 30000);
});
