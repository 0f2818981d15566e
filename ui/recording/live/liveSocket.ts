import { liveSubprotocols, liveTranscriptionUrl } from "./liveUrl";

export const OPEN_TIMEOUT_MS = 10_000;
export const KEEP_ALIVE_INTERVAL_MS = 8_000;
export const CLOSE_STREAM_WAIT_MS = 2_500;

export const KEEP_ALIVE_MESSAGE = JSON.stringify({ type: "KeepAlive" });
export const CLOSE_STREAM_MESSAGE = JSON.stringify({ type: "CloseStream" });

export type SocketFactory = (url: string, protocols: string[]) => WebSocket;

export const browserSocket: SocketFactory = (url, protocols) =>
  new WebSocket(url, protocols);

/** What happens on a socket once it is open. */
export interface OpenSocketHandlers {
  onMessage: (socket: WebSocket, event: MessageEvent) => void;
  onClosed: (socket: WebSocket, event: CloseEvent) => void;
}

/** WebSocket's OPEN ready state. */
const OPEN = 1;

export function isOpen(socket: WebSocket | null): socket is WebSocket {
  return socket !== null && socket.readyState === OPEN;
}

export function refusedText(code: number, reason: string): string {
  return reason === ""
    ? `The transcription service refused the connection (code ${code})`
    : `The transcription service refused the connection (code ${code}: ${reason})`;
}

/**
 * One attempt to open the live socket with one language code. Logs name the event's type only: the
 * socket behind an event carries the key among its subprotocols.
 */
export function openSocket(
  key: string,
  languageCode: string,
  handlers: OpenSocketHandlers,
  createSocket: SocketFactory = browserSocket,
): Promise<WebSocket> {
  return new Promise((resolve, reject) => {
    const socket = createSocket(
      liveTranscriptionUrl(languageCode),
      liveSubprotocols(key),
    );
    socket.binaryType = "arraybuffer";
    let settled = false;
    const fail = (message: string) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      reject(new Error(message));
    };
    const timer = setTimeout(() => {
      socket.close();
      fail("timed out connecting to the transcription service");
    }, OPEN_TIMEOUT_MS);
    socket.onerror = (event) => {
      if (settled) return;
      console.error("[recording] deepgram handshake error:", event.type);
      fail("websocket connection failed");
    };
    socket.onclose = (event) => {
      if (settled) return;
      console.error(
        `[recording] deepgram handshake closed: code=${event.code} reason=${event.reason}`,
      );
      fail(refusedText(event.code, event.reason));
    };
    socket.onopen = () => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      socket.onmessage = (event) => handlers.onMessage(socket, event);
      socket.onerror = (event) =>
        console.error("[recording] deepgram socket error:", event.type);
      socket.onclose = (event) => {
        console.warn(
          `[recording] deepgram socket closed: code=${event.code} reason=${event.reason}`,
        );
        handlers.onClosed(socket, event);
      };
      resolve(socket);
    };
  });
}

/** Sends the close-stream message and waits for the service's close, at most 2.5 s. */
export async function closeStream(socket: WebSocket): Promise<void> {
  if (isOpen(socket)) {
    await new Promise<void>((done) => {
      const timer = setTimeout(finish, CLOSE_STREAM_WAIT_MS);
      function finish() {
        clearTimeout(timer);
        socket.removeEventListener("close", finish);
        done();
      }
      socket.addEventListener("close", finish, { once: true });
      try {
        socket.send(CLOSE_STREAM_MESSAGE);
      } catch (error) {
        console.warn(
          "[recording] could not send the close-stream message:",
          error,
        );
        finish();
      }
    });
  }
  socket.close();
}
