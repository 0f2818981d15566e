import { describe, expect, test } from "vitest";
import WebSocket from "ws";
import { frames, silence, tone } from "./live-audio";
import { KEY_REFUSAL_CODE } from "./live/socket";
import { useStandIn, text, type Harness } from "./test-support";

const EMAIL = "existing@tavronotes.test";
const QUERY =
  "model=nova-3&language=en&punctuate=true&smart_format=true&interim_results=true&vad_events=false&endpointing=10&encoding=linear16&sample_rate=16000&channels=1";

type Opened = {
  kind: "open";
  ws: WebSocket;
  messages: Record<string, unknown>[];
  closed: Promise<[number, string]>;
};
type Outcome =
  | Opened
  | { kind: "http"; status: number }
  | { kind: "error"; message: string };

function socketUrl(h: Harness, query = QUERY): string {
  return `${h.standIn.origin.replace("http", "ws")}/v1/listen?${query}`;
}

/** Opens a socket and answers how the handshake went. */
function connect(url: string, protocols: string[]): Promise<Outcome> {
  return new Promise((resolve) => {
    const ws = new WebSocket(url, protocols);
    const messages: Record<string, unknown>[] = [];
    const closed = new Promise<[number, string]>((done) =>
      ws.on("close", (code, reason) => done([code, reason.toString()])),
    );
    ws.on("message", (data) =>
      messages.push(JSON.parse(data.toString()) as Record<string, unknown>),
    );
    ws.on("open", () => resolve({ kind: "open", ws, messages, closed }));
    ws.on("unexpected-response", (_req, res) => {
      resolve({ kind: "http", status: res.statusCode ?? 0 });
      res.resume();
    });
    ws.on("error", (error) =>
      resolve({ kind: "error", message: error.message }),
    );
  });
}

async function keyFor(h: Harness): Promise<string> {
  const { token } = await h.signIn(EMAIL);
  const answer = await h.call("GET", "/api/deepgram/token", { token });
  expect(answer.status).toBe(200);
  return text(answer.body, "data", "key");
}

async function opened(h: Harness, query = QUERY): Promise<Opened> {
  const outcome = await connect(socketUrl(h, query), [
    "bearer",
    await keyFor(h),
  ]);
  if (outcome.kind !== "open")
    throw new Error(`socket did not open: ${JSON.stringify(outcome)}`);
  return outcome;
}

async function until(
  check: () => boolean | Promise<boolean>,
  timeoutMs = 5000,
): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error("timed out");
    await new Promise((r) => setTimeout(r, 20));
  }
}

const transcriptOf = (m: Record<string, unknown>): unknown =>
  (m.channel as { alternatives: { transcript: string }[] } | undefined)
    ?.alternatives[0]?.transcript;

describe("live socket handshake", () => {
  const harness = useStandIn();

  test.each([
    {
      name: "no subprotocols",
      protocols: () => [],
      expected: { kind: "http", status: 401 },
    },
    {
      name: "a key without bearer",
      protocols: (key: string) => [key],
      expected: { kind: "http", status: 401 },
    },
    {
      name: "token instead of bearer",
      protocols: (key: string) => ["token", key],
      expected: { kind: "http", status: 401 },
    },
  ])("refuses $name", async ({ protocols, expected }) => {
    const h = harness();
    const key = await keyFor(h);
    expect(await connect(socketUrl(h), protocols(key))).toMatchObject(expected);
  });

  test.each([
    [
      "a key the service never issued",
      "0123456789abcdef0123456789abcdef01234567",
      "Invalid credentials",
    ],
  ])("closes at once for %s", async (_name, key, reason) => {
    const h = harness();
    const outcome = await connect(socketUrl(h), ["bearer", key]);
    expect(outcome.kind).toBe("open");
    expect(await (outcome as Opened).closed).toEqual([
      KEY_REFUSAL_CODE,
      reason,
    ]);
  });

  test("a key is refused once it has expired", async () => {
    const h = harness();
    await h.control.setLiveSwitches({ keyTtlSeconds: 1 });
    const key = await keyFor(h);
    await new Promise((r) => setTimeout(r, 1100));
    const outcome = await connect(socketUrl(h), ["bearer", key]);
    expect(await (outcome as Opened).closed).toEqual([
      KEY_REFUSAL_CODE,
      "Credentials expired",
    ]);
    const [record] = await h.control.liveConnections();
    expect(record).toMatchObject({
      keyCheck: "expired",
      outcome: "refused",
      frameCount: 0,
    });
  });

  test("the key is never kept in what the stand-in records", async () => {
    const h = harness();
    const { ws } = await opened(h);
    ws.close();
    const all = JSON.stringify(await h.control.liveConnections());
    const key = await keyFor(h);
    expect(all).not.toContain(key.slice(0, 12));
    expect(all).toContain('"scheme":"bearer"');
  });

  test("the token call needs a session", async () => {
    expect((await harness().call("GET", "/api/deepgram/token")).status).toBe(
      401,
    );
  });

  test.each([
    {
      name: "refuse with an HTTP status",
      switches: { refuse: { status: 503, reason: "busy" } },
      expected: { kind: "http", status: 503 },
    },
    {
      name: "refuse one language",
      switches: { refusedLanguages: ["en"] },
      expected: { kind: "http", status: 400 },
    },
  ])("$name", async ({ switches, expected }) => {
    const h = harness();
    await h.control.setLiveSwitches(switches);
    expect(
      await connect(socketUrl(h), ["bearer", await keyFor(h)]),
    ).toMatchObject(expected);
  });

  test("a refused language leaves multi open (the fallback)", async () => {
    const h = harness();
    await h.control.setLiveSwitches({ refusedLanguages: ["de"] });
    const key = await keyFor(h);
    expect(
      await connect(socketUrl(h, QUERY.replace("language=en", "language=de")), [
        "bearer",
        key,
      ]),
    ).toMatchObject({ kind: "http", status: 400 });
    const multi = await connect(
      socketUrl(h, QUERY.replace("language=en", "language=multi")),
      ["bearer", key],
    );
    expect(multi.kind).toBe("open");
    (multi as Opened).ws.close();
    const records = await h.control.liveConnections();
    expect(
      records.map((r) => [r.query.language, r.outcome === "refused"]),
    ).toEqual([
      ["de", true],
      ["multi", false],
    ]);
  });

  test("refuse with a close code and reason", async () => {
    const h = harness();
    await h.control.setLiveSwitches({
      refuse: { code: 4008, reason: "Too many connections" },
    });
    const outcome = await connect(socketUrl(h), ["bearer", await keyFor(h)]);
    expect(await (outcome as Opened).closed).toEqual([
      4008,
      "Too many connections",
    ]);
  });

  test("never open: the handshake gets no answer until released", async () => {
    const h = harness();
    await h.control.setLiveSwitches({ neverOpen: true });
    const pending = connect(socketUrl(h), ["bearer", await keyFor(h)]);
    const early = await Promise.race([
      pending,
      new Promise((r) => setTimeout(() => r("waiting"), 500)),
    ]);
    expect(early).toBe("waiting");
    expect((await h.control.liveConnections())[0]?.outcome).toBe("held");
    await h.control.reset();
    expect((await pending).kind).toBe("error");
  });

  test.each([
    ["a bad close code", { refuse: { code: 1006 } }],
    ["an unknown switch", { louder: true }],
    ["a negative frame count", { dropAfterFrames: -1 }],
  ])("switches refuse %s", async (_name, switches) => {
    await expect(
      harness().control.setLiveSwitches(switches),
    ).rejects.toMatchObject({ status: 400 });
  });
});

describe("live socket stream", () => {
  const harness = useStandIn();

  test("3200-byte frames are recorded and answered with interim and final results", async () => {
    const h = harness();
    const { ws, messages, closed } = await opened(h);
    const audio = Buffer.concat([silence(0.3), tone(1.2), silence(0.5)]);
    for (const f of frames(audio)) ws.send(f);
    await until(() => messages.some((m) => m.is_final === true));
    ws.send(JSON.stringify({ type: "CloseStream" }));
    expect(await closed).toEqual([1000, ""]);
    const results = messages.filter((m) => m.type === "Results");
    expect(
      results.map((m) => [transcriptOf(m), m.is_final, m.start, m.duration]),
    ).toEqual([
      ["tone", false, 0.3, 0.5],
      ["tone", false, 0.3, 1],
      ["tone", true, 0.3, 1.2],
    ]);
    const [record] = await h.control.liveConnections();
    expect(record).toMatchObject({
      frameCount: 20,
      frameSizes: [3200],
      closeStreams: 1,
      outcome: "closed",
      closeCode: 1000,
    });
    const full = await h.control.liveConnection(record!.id);
    expect(full.audio.equals(audio)).toBe(true);
  });

  test("CloseStream flushes the last final before closing normally", async () => {
    const h = harness();
    const { ws, messages, closed } = await opened(h);
    for (const f of frames(Buffer.concat([silence(0.2), tone(0.7)])))
      ws.send(f);
    ws.send(JSON.stringify({ type: "CloseStream" }));
    expect(await closed).toEqual([1000, ""]);
    const finals = messages.filter((m) => m.is_final === true);
    expect(finals.map((m) => [transcriptOf(m), m.start, m.duration])).toEqual([
      ["tone", 0.2, 0.7],
    ]);
  });

  test("KeepAlive is accepted and keeps an idle connection open", async () => {
    const h = harness();
    await h.control.setLiveSwitches({ idleTimeoutMs: 400 });
    const { ws, closed } = await opened(h);
    for (let i = 0; i < 4; i++) {
      ws.send(JSON.stringify({ type: "KeepAlive" }));
      await new Promise((r) => setTimeout(r, 200));
    }
    expect(ws.readyState).toBe(WebSocket.OPEN);
    const [record] = await h.control.liveConnections();
    expect(record).toMatchObject({ keepAlives: 4, frameCount: 0 });
    expect(record!.texts.map((t) => t.text)).toEqual(
      new Array(4).fill('{"type":"KeepAlive"}'),
    );
    expect((await closed)[0]).toBe(1011);
  });

  test("drop mid-stream cuts the connection without a close frame", async () => {
    const h = harness();
    await h.control.setLiveSwitches({ dropAfterFrames: 5 });
    const { ws, closed } = await opened(h);
    for (const f of frames(tone(1))) ws.send(f);
    expect((await closed)[0]).toBe(1006);
    const [record] = await h.control.liveConnections();
    expect(record).toMatchObject({ outcome: "dropped", frameCount: 5 });
  });

  test("a control call drops every open connection now", async () => {
    const h = harness();
    const first = await opened(h);
    const second = await opened(h);
    expect(await h.control.dropLiveConnections()).toBe(2);
    expect([(await first.closed)[0], (await second.closed)[0]]).toEqual([
      1006, 1006,
    ]);
  });

  test("frame arrival times are recorded", async () => {
    const h = harness();
    const { ws } = await opened(h);
    for (const f of frames(silence(0.3))) {
      ws.send(f);
      await new Promise((r) => setTimeout(r, 100));
    }
    await until(
      async () => (await h.control.liveConnections())[0]!.frameCount === 3,
    );
    const [record] = await h.control.liveConnections();
    const times = record!.frames.map((f) => f.atMs);
    expect(times[2]! - times[0]!).toBeGreaterThanOrEqual(150);
    ws.close();
  });
});

describe("recording calls", () => {
  const harness = useStandIn();

  test("a live session is registered with its meeting id", async () => {
    const h = harness();
    const { token } = await h.signIn(EMAIL);
    const answer = await h.call("POST", "/api/deepgram/session", {
      token,
      body: { meeting_id: "m-1" },
    });
    expect(answer.status).toBe(200);
    expect(await h.control.liveSessions()).toMatchObject([
      { meetingId: "m-1" },
    ]);
  });

  test.each([
    ["/api/deepgram/session", {}, 400],
    ["/api/deepgram/session", { meeting_id: "" }, 400],
    ["/api/database/recording-time/discarded", { duration_seconds: -1 }, 400],
    ["/api/database/recording-time/discarded", { duration_seconds: "12" }, 400],
    ["/api/database/recording-time/discarded", { duration_seconds: 42 }, 200],
  ])("POST %s %j answers %i", async (path, body, status) => {
    const h = harness();
    const { token } = await h.signIn(EMAIL);
    expect((await h.call("POST", path, { token, body })).status).toBe(status);
  });

  test("discarded time is kept per user", async () => {
    const h = harness();
    const { token, user } = await h.signIn(EMAIL);
    await h.call("POST", "/api/database/recording-time/discarded", {
      token,
      body: { duration_seconds: 75 },
    });
    expect(await h.control.discardedReports()).toMatchObject([
      { durationSeconds: 75, userId: user.id },
    ]);
  });

  test("the limits of a user record are set per user", async () => {
    const h = harness();
    await h.control.patchUser(EMAIL, {
      max_recording_minutes: 2,
      recording_warning_minutes: 1,
    });
    const { user } = await h.signIn(EMAIL);
    expect(user).toMatchObject({
      max_recording_minutes: 2,
      recording_warning_minutes: 1,
    });
  });
});
