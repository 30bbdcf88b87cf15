// The host's disk cache store: JSON values under string keys with an optional lifetime.
import { invokeCommand } from './invoke';

export type CompressionMethod = 'zlib' | 'lzma2';

export interface SetOptions {
  /** Lifetime in seconds; absent: never expires. */
  ttl?: number;
  /** Store packed (default on); values under 1024 bytes of JSON are never compressed. */
  compress?: boolean;
  compressionMethod?: CompressionMethod;
}

export interface CacheStats {
  /** Entries in the file. */
  totalSize: number;
  /** Entries without expiry or not yet expired. */
  activeSize: number;
}

export async function set(key: string, value: unknown, options: SetOptions = {}): Promise<void> {
  await invokeCommand('plugin:cache|set', { key, value, options });
}

/** The value, or null when the key is absent or expired. */
export async function get<T = unknown>(key: string): Promise<T | null> {
  return (await invokeCommand<T | null | undefined>('plugin:cache|get', { key })) ?? null;
}

export async function has(key: string): Promise<boolean> {
  const answer = await invokeCommand<{ value: boolean }>('plugin:cache|has', { key });
  return answer.value;
}

/** Removes exactly this key (no prefix matching). */
export async function remove(key: string): Promise<void> {
  await invokeCommand('plugin:cache|remove', { key });
}

export async function clear(): Promise<void> {
  await invokeCommand('plugin:cache|clear');
}

export function stats(): Promise<CacheStats> {
  return invokeCommand<CacheStats>('plugin:cache|stats');
}
