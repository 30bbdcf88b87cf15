import type { ApiResult } from './api-client';
import type { CacheService } from './cache-service';
import { reportOffline, reportOnline } from './connection-status';
import { isDemoMode } from './data-scope';

/**
 * Where the value of a read came from: a fresh cached copy, the server, the last answer kept
 * from the server while it cannot be reached ("offline"), or the service's own fallback.
 */
export type ReadSource = 'cache' | 'server' | 'offline' | 'fallback';

export interface ReadOutcome<T> {
  value: T;
  source: ReadSource;
  /** For an "offline" value: when the server gave it (ms since the epoch). */
  at?: number;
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
  /**
   * The value when neither the cache nor the back end gives one; in the demo, the only value
   * (the demo has no server). Live, it must never be sample data.
   */
  fallback(): T;
  /** Logged with the error when the read fails unexpectedly (a throw, not a failed answer). */
  failure: string;
}

/** How long the last answer is kept for showing while the server cannot be reached. */
const LAST_ANSWER_TTL_SECONDS = 7 * 24 * 3600;

// Kept apart from the key's own prefix, so that invalidating "orders_*" after a write keeps
// the last answer for showing offline.
const lastKey = (key: string) => `last__${key}`;

/** No answer at all, or the server (or a proxy before it) failing: the server is not there. */
function unreachable(result: ApiResult | undefined): boolean {
  return result === undefined || result.status === 0 || result.status >= 500;
}

/**
 * The one way the data services read through the cache: a trusted cached value first (unless
 * forced), else the back end's answer (stored under the key when usable, and kept as the last
 * answer), else the last answer kept (reported as offline data when the server could not be
 * reached), else the fallback. In the demo nothing is asked or cached: the fallback is the
 * value. Never rejects: a throw on the way is logged with `failure`.
 */
export async function readThrough<T>(
  api: { get(path: string): Promise<ApiResult> },
  cache: Pick<CacheService, 'get' | 'set'>,
  read: CachedRead<T>,
): Promise<ReadOutcome<T>> {
  if (isDemoMode()) return { value: read.fallback(), source: 'fallback' };
  let result: ApiResult | undefined;
  try {
    if (!read.force) {
      const cached = read.fromCache(await cache.get(read.key, read.ttlSeconds * 1000));
      if (cached !== undefined) return { value: cached, source: 'cache' };
    }
    result = await api.get(read.path);
    const value = result.success ? read.map(result.data) : undefined;
    if (value !== undefined) {
      await cache.set(read.key, value, { ttlSeconds: read.ttlSeconds, compress: true });
      await cache.set(
        lastKey(read.key),
        { at: Date.now(), value },
        { ttlSeconds: LAST_ANSWER_TTL_SECONDS, compress: true },
      );
      reportOnline();
      return { value, source: 'server' };
    }
  } catch (error) {
    console.warn(read.failure, error);
  }
  const last = await lastAnswer(cache, read);
  if (last) {
    if (unreachable(result)) reportOffline(last.at);
    return { value: last.value, source: 'offline', at: last.at };
  }
  return { value: read.fallback(), source: 'fallback' };
}

async function lastAnswer<T>(
  cache: Pick<CacheService, 'get'>,
  read: CachedRead<T>,
): Promise<{ at: number; value: T } | undefined> {
  try {
    const kept = await cache.get(lastKey(read.key), LAST_ANSWER_TTL_SECONDS * 1000);
    if (kept === null || typeof kept !== 'object') return undefined;
    const { at, value } = kept as { at?: unknown; value?: unknown };
    const trusted = read.fromCache(value);
    return typeof at === 'number' && trusted !== undefined ? { at, value: trusted } : undefined;
  } catch {
    return undefined;
  }
}

/** The value when it is a non-empty array (a cached or answered list worth using). */
export function nonEmptyList<T>(value: unknown): T[] | undefined {
  return Array.isArray(value) && value.length > 0 ? (value as T[]) : undefined;
}

/** The value when it is an array, empty or not: an empty answer is a list with nothing in it. */
export function anyList<T>(value: unknown): T[] | undefined {
  return Array.isArray(value) ? (value as T[]) : undefined;
}
