import type { ApiResult } from './api-client';
import type { CacheService } from './cache-service';

/** Where the value of a read came from. */
export type ReadSource = 'cache' | 'server' | 'fallback';

export interface ReadOutcome<T> {
  value: T;
  source: ReadSource;
}

/** One cached read of a data service: a GET whose usable answers are kept in the cache. */
export interface CachedRead<T> {
  /** The cache key the value is kept under. */
  key: string;
  /**
   * Freshness: a cached value is served for at most this long after it was stored (also the
   * time a value read back from disk stays in memory), and a new answer is stored for as long.
   */
  ttlSeconds: number;
  /** Skip the cache and ask the back end (a forced reload); its answer is still stored. */
  force?: boolean;
  /** The request path of the GET. */
  path: string;
  /** The cached value when it can be trusted (checked before use), else undefined. */
  fromCache(cached: unknown): T | undefined;
  /**
   * The value of a successful answer's data (the mapping from the back end's shape), or
   * undefined when the answer holds nothing usable; only defined values are stored.
   */
  map(data: unknown): T | undefined;
  /** The value when neither the cache nor the back end gives one. */
  fallback(): T;
  /** Logged with the error when the read fails unexpectedly (a throw, not a failed answer). */
  failure: string;
}

/**
 * The one way the data services read through the cache: a trusted cached value first (unless
 * forced), else the back end's answer (stored under the key when usable), else the fallback.
 * Never rejects: a throw anywhere on the way is logged with `failure` and gives the fallback.
 */
export async function readThrough<T>(
  api: { get(path: string): Promise<ApiResult> },
  cache: Pick<CacheService, 'get' | 'set'>,
  read: CachedRead<T>,
): Promise<ReadOutcome<T>> {
  try {
    if (!read.force) {
      const cached = read.fromCache(await cache.get(read.key, read.ttlSeconds * 1000));
      if (cached !== undefined) return { value: cached, source: 'cache' };
    }
    const result = await api.get(read.path);
    const value = result.success ? read.map(result.data) : undefined;
    if (value !== undefined) {
      await cache.set(read.key, value, { ttlSeconds: read.ttlSeconds, compress: true });
      return { value, source: 'server' };
    }
  } catch (error) {
    console.warn(read.failure, error);
  }
  return { value: read.fallback(), source: 'fallback' };
}

/** The value when it is a non-empty array (a cached or answered list worth using). */
export function nonEmptyList<T>(value: unknown): T[] | undefined {
  return Array.isArray(value) && value.length > 0 ? (value as T[]) : undefined;
}
