import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeLiveSocket } from "../testing/fakeLiveSocket";
import { closeStream, openSocket, type OpenSocketHandlers } from "./liveSocket";

const handlers = (): OpenSocketHandlers => ({
  onMessage: vi.fn(),
  onClosed: vi.fn(),
});

function attempt(h = handlers()) {
  const result = openSocket("s3cret-key", "de", h, FakeLiveSocket.factory);
  const outcome = result.then(
    (socket) => ({ ok: true as const, socket }),
    (error: Error) => ({ ok: false as const, message: error.message }),
  );
  return { outcome, socket: FakeLiveSocket.last() };
}

beforeEach(() => {
  FakeLiveSocket.created = [];
  vi.useFakeTimers();
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("opening the live socket", () => {
  it("authenticates with subprotocols and keeps the key out of the URL and the logs", async () => {
    const { outcome, socket } = attempt();
    expect(socket.protocols).toEqual(["bearer", "s3cret-key"]);
    expect(socket.url).not.toContain("s3cret-key");
    socket.fail();
    socket.serverClose(1006);
    await outcome;
    const logged = JSON.stringify(vi.mocked(console.error).mock.calls);
    expect(logged).not.toContain("s3cret-key");
  });

  it.each<[string, (s: FakeLiveSocket) => void, string]>([
    ["an error before open", (s) => s.fail(), "websocket connection failed"],
    [
      "a refusal without a reason",
      (s) => s.serverClose(1008),
      "The transcription service refused the connection (code 1008)",
    ],
    [
      "a refusal with a reason",
      (s) => s.serverClose(4001, "key expired"),
      "The transcription service refused the connection (code 4001: key expired)",
    ],
    [
      "only the first rejection counts",
      (s) => {
        s.serverClose(4001, "first");
        s.fail();
      },
      "The transcription service refused the connection (code 4001: first)",
    ],
  ])("rejects on %s", async (_, act, message) => {
    const { outcome, socket } = attempt();
    act(socket);
    expect(await outcome).toEqual({ ok: false, message });
  });

  it("gives up after 10 s and closes the socket", async () => {
    const { outcome, socket } = attempt();
    await vi.advanceTimersByTimeAsync(9_999);
    expect(socket.closedByPage).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(await outcome).toEqual({
      ok: false,
      message: "timed out connecting to the transcription service",
    });
    expect(socket.closedByPage).toBe(1);
  });

  it("hands messages and a later close to the session once open", async () => {
    const h = handlers();
    const { outcome, socket } = attempt(h);
    socket.open();
    expect(await outcome).toEqual({ ok: true, socket });
    await vi.advanceTimersByTimeAsync(20_000); // the time-out is cleared
    socket.result({ is_final: true }, "hello");
    socket.serverClose(1011, "gone");
    expect(h.onMessage).toHaveBeenCalledTimes(1);
    expect(h.onClosed).toHaveBeenCalledTimes(1);
    expect(socket.closedByPage).toBe(0);
  });
});

describe("closing at stop", () => {
  async function openOne() {
    const { outcome, socket } = attempt();
    socket.open();
    await outcome;
    return socket;
  }

  it("sends CloseStream and ends the wait when the service closes", async () => {
    const socket = await openOne();
    let done = false;
    const closing = closeStream(socket as unknown as WebSocket).then(
      () => (done = true),
    );
    expect(socket.texts()).toEqual(['{"type":"CloseStream"}']);
    await vi.advanceTimersByTimeAsync(100);
    expect(done).toBe(false);
    socket.serverClose(1000);
    await closing;
    expect(socket.closedByPage).toBe(1);
  });

  it("closes from the page after 2.5 s without an answer", async () => {
    const socket = await openOne();
    let done = false;
    void closeStream(socket as unknown as WebSocket).then(() => (done = true));
    await vi.advanceTimersByTimeAsync(2_499);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(done).toBe(true);
    expect(socket.closedByPage).toBe(1);
  });

  it("only closes a socket that is no longer open", async () => {
    const socket = await openOne();
    socket.serverClose(1011);
    await closeStream(socket as unknown as WebSocket);
    expect(socket.texts()).toEqual([]);
    expect(socket.closedByPage).toBe(1);
  });
});
