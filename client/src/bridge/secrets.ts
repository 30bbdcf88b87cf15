// Minimal stand-in for the secret store command wrappers.
type HostBridge = { invoke: (cmd: string, args?: unknown) => Promise<unknown> };

function invoke(cmd: string, args?: unknown): Promise<unknown> {
  const host = (window as unknown as { __ZELMORA_HOST__?: HostBridge }).__ZELMORA_HOST__;
  return host ? host.invoke(cmd, args) : Promise.reject('Host bridge unavailable');
}

export const getSecret = async (key: string): Promise<string | null> =>
  ((await invoke('plugin:secrets|get', { key })) as string | null) ?? null;
export const setSecret = (key: string, value: string) =>
  invoke('plugin:secrets|set', { key, value });
export const deleteSecret = (key: string) => invoke('plugin:secrets|delete', { key });
