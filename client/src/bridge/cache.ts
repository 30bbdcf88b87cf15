// Minimal stand-in for the disk cache command wrappers.
type HostBridge = { invoke: (cmd: string, args?: unknown) => Promise<unknown> };

function invoke(cmd: string, args?: unknown): Promise<unknown> {
  const host = (window as unknown as { __ZELMORA_HOST__?: HostBridge }).__ZELMORA_HOST__;
  return host ? host.invoke(cmd, args) : Promise.reject('Host bridge unavailable');
}

export interface SetOptions {
  ttl?: number;
  compress?: boolean;
  compressionMethod?: 'zlib' | 'lzma2';
}

export const set = (key: string, value: unknown, options: SetOptions = {}) =>
  invoke('plugin:cache|set', { key, value, options });
export const get = async (key: string) => (await invoke('plugin:cache|get', { key })) ?? null;
export const has = async (key: string) =>
  Boolean(((await invoke('plugin:cache|has', { key })) as { value?: boolean } | null)?.value);
export const remove = (key: string) => invoke('plugin:cache|remove', { key });
export const clear = () => invoke('plugin:cache|clear');
export const stats = async () =>
  (await invoke('plugin:cache|stats')) as { totalSize: number; activeSize: number };
