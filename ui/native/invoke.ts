import { currentTransport, type IpcBody } from "./transport";

export type InvokeArgs = Record<string, unknown> | Uint8Array | ArrayBuffer;

export interface InvokeOptions {
  headers?: Record<string, string>;
}

/**
 * Calls a native command or a shell service operation ("plugin:<service>|<operation>").
 * Resolves with the answer; rejects with the native side's error text (a string).
 */
export async function invoke<T = unknown>(
  name: string,
  args: InvokeArgs = {},
  options: InvokeOptions = {},
): Promise<T> {
  let body: IpcBody;
  if (args instanceof Uint8Array) body = { kind: "bytes", value: args };
  else if (args instanceof ArrayBuffer)
    body = { kind: "bytes", value: new Uint8Array(args) };
  else
    body = { kind: "json", value: JSON.parse(JSON.stringify(args)) as unknown };
  const answer = await currentTransport()(name, body, options.headers ?? {});
  if (!answer.ok) throw answer.error;
  return answer.value as T;
}
