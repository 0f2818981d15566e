// A small loopback HTTP server for tests of the service client's real request path.
import {
  createServer,
  type IncomingMessage,
  type Server,
  type ServerResponse,
} from "node:http";
import type { AddressInfo } from "node:net";

export interface StubRoute {
  status: number;
  body?: unknown;
  /** Never answer (for time-outs). */
  hang?: boolean;
}

export interface HttpStub {
  url: string;
  routes: Map<string, StubRoute>;
  requests: {
    method: string;
    path: string;
    authorization: string | undefined;
  }[];
  close(): Promise<void>;
}

export async function startHttpStub(): Promise<HttpStub> {
  const routes = new Map<string, StubRoute>();
  const requests: HttpStub["requests"] = [];
  const server: Server = createServer(
    (req: IncomingMessage, res: ServerResponse) => {
      res.setHeader("access-control-allow-origin", "*");
      res.setHeader(
        "access-control-allow-headers",
        "authorization, content-type",
      );
      res.setHeader(
        "access-control-allow-methods",
        "GET, POST, PUT, DELETE, OPTIONS",
      );
      if (req.method === "OPTIONS") {
        res.writeHead(204).end();
        return;
      }
      const path = (req.url ?? "/").split("?")[0];
      requests.push({
        method: req.method ?? "GET",
        path,
        authorization: req.headers.authorization,
      });
      const route = routes.get(path) ?? {
        status: 404,
        body: { message: "not found" },
      };
      if (route.hang) return;
      res.writeHead(route.status, { "content-type": "application/json" });
      res.end(route.body === undefined ? "" : JSON.stringify(route.body));
    },
  );
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    routes,
    requests,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
