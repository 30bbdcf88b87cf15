// The one way the client calls a native command of the desktop host.

/** Arguments of a command: a JSON object, or raw bytes sent as they are. */
export type InvokeArgs = Record<string, unknown> | ArrayBuffer | ArrayBufferView | number[];

export interface InvokeOptions {
  headers?: Record<string, string>;
}

/** The object the host puts into its pages as `window.__ZELMORA_HOST__`. */
export interface HostBridge {
  invoke(cmd: string, args?: InvokeArgs, options?: InvokeOptions): Promise<unknown>;
  registerChannel(handler: (message: unknown) => void): number;
  unregisterChannel(id: number): void;
}

/** The host bridge of this page, or undefined in a plain browser. */
export function hostBridge(): HostBridge | undefined {
  if (typeof window === 'undefined') return undefined;
  return (window as unknown as { __ZELMORA_HOST__?: HostBridge }).__ZELMORA_HOST__;
}

/**
 * Calls a native command ("greet", "plugin:cache|get", …) and returns the bridge's promise
 * unchanged: it resolves with the command's JSON answer (null when it has none, an ArrayBuffer
 * for bytes) and rejects with the host's error text. Without a host it rejects at once.
 */
export function invokeCommand<T = unknown>(
  cmd: string,
  args: InvokeArgs = {},
  options?: InvokeOptions,
): Promise<T> {
  const host = hostBridge();
  if (!host) return Promise.reject('Host bridge unavailable');
  return host.invoke(cmd, args, options) as Promise<T>;
}
