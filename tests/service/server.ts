// Runs the stand-in service: `npx tsx tests/service/server.ts --port <p> [--host 127.0.0.1]`.
// Settings (all optional): TN_STANDIN_SIGNING_KEY (HS256 key, at least 32 bytes; random when
// unset), TN_STANDIN_TOKEN_TTL_SECONDS, TN_STANDIN_CONTACT_URL, TN_STANDIN_CORS_ORIGINS (comma
// separated, replaces the default origins).
import { startStandIn, type StandInOptions } from "./app";
import { READY_PREFIX } from "./ready-line";

function parseArgs(argv: string[]): { port: number; host: string } {
  let port = 0;
  let host = "127.0.0.1";
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i]!;
    const [flag, inline] = arg.includes("=")
      ? arg.split(/=(.*)/s, 2)
      : [arg, undefined];
    const value = (): string => {
      const v = inline ?? argv[++i];
      if (v === undefined) throw new Error(`${flag} needs a value`);
      return v;
    };
    if (flag === "--port") {
      port = Number(value());
      if (!Number.isInteger(port) || port < 0 || port > 65535)
        throw new Error("--port must be 0-65535");
    } else if (flag === "--host") {
      host = value();
    } else {
      throw new Error(`Unknown argument ${arg}`);
    }
  }
  return { port, host };
}

function optionsFromEnv(env: NodeJS.ProcessEnv): Partial<StandInOptions> {
  const options: Partial<StandInOptions> = {};
  if (env.TN_STANDIN_SIGNING_KEY)
    options.signingKey = env.TN_STANDIN_SIGNING_KEY;
  if (env.TN_STANDIN_TOKEN_TTL_SECONDS) {
    const ttl = Number(env.TN_STANDIN_TOKEN_TTL_SECONDS);
    if (!Number.isInteger(ttl) || ttl < 1)
      throw new Error(
        "TN_STANDIN_TOKEN_TTL_SECONDS must be a whole number >= 1",
      );
    options.tokenTtlSeconds = ttl;
  }
  if (env.TN_STANDIN_CONTACT_URL)
    options.contactUrl = env.TN_STANDIN_CONTACT_URL;
  if (env.TN_STANDIN_CORS_ORIGINS) {
    options.corsOrigins = env.TN_STANDIN_CORS_ORIGINS.split(",")
      .map((o) => o.trim())
      .filter((o) => o !== "");
  }
  return options;
}

async function main(): Promise<void> {
  const { port, host } = parseArgs(process.argv.slice(2));
  const log = (line: string): void => {
    process.stdout.write(`[stand-in] ${line}\n`);
  };
  const standIn = await startStandIn({
    ...optionsFromEnv(process.env),
    port,
    host,
    log,
  });
  process.stdout.write(
    `${READY_PREFIX}${standIn.origin} (API base ${standIn.apiBaseUrl})\n`,
  );

  let stopping = false;
  const stop = (): void => {
    if (stopping) return;
    stopping = true;
    standIn.close().then(
      () => process.exit(0),
      () => process.exit(1),
    );
  };
  process.on("SIGTERM", stop);
  process.on("SIGINT", stop);
}

main().catch((error: unknown) => {
  process.stderr.write(
    `[stand-in] failed to start: ${error instanceof Error ? error.message : String(error)}\n`,
  );
  process.exit(1);
});
