// Secrets the host keeps outside web storage (the system keyring, else a private file).
import { invokeCommand } from './invoke';

export async function getSecret(key: string): Promise<string | null> {
  return (await invokeCommand<string | null | undefined>('plugin:secrets|get', { key })) ?? null;
}

export async function setSecret(key: string, value: string): Promise<void> {
  await invokeCommand('plugin:secrets|set', { key, value });
}

export async function deleteSecret(key: string): Promise<void> {
  await invokeCommand('plugin:secrets|delete', { key });
}
