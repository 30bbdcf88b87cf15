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
  /** The cache key of the value (its freshness; see `storeAnswer`). */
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

// The value is stored once, as the last answer, under a name apart from the key's own prefix,
// so that invalidating "orders_*" after a write keeps it for showing offline. The key itself
// holds only a freshness mark naming the answer it vouches for: a list of thousands of orders
// is serialised and written once per answer, not twice.
const lastKey = (key: string) => `last__${key}`;

interface FreshMark {
  fresh: number;
}

const isFreshMark = (v: unknown): v is FreshMark =>
  v !== null && typeof v === 'object' && typeof (v as FreshMark).fresh === 'number';

/** No answer at all, or the server (or a proxy before it) failing: the server is not there. */
function unreachable(result: ApiResult | undefined): boolean {
  return result === undefined || result.status === 0 || result.status >= 500;
}

/**
 * The one way the data services read through the cache: a trusted cached value first (unless
 * forced), else the back end's answer (stored by `storeAnswer` when usable), else the last
 * answer kept (reported as offline data when the server could not be reached), else the
 * fallback. In the demo nothing is asked or cached: the fallback is the value. Never rejects:
 * a throw on the way is logged with `failure`.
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
      const cached = await freshValue(cache, read);
      if (cached !== undefined) return { value: cached, source: 'cache' };
    }
    result = await api.get(read.path);
    const value = result.success ? read.map(result.data) : undefined;
    if (value !== undefined) {
      await storeAnswer(cache, read.key, read.ttlSeconds, value);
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

/**
 * Keeps `value` as the answer read for `key`: fresh for `ttlSeconds`, then kept as the last
 * answer for showing offline. The way `readThrough` stores what the server answered.
 */
async function storeAnswer(
  cache: Pick<CacheService, 'set'>,
  key: string,
  ttlSeconds: number,
  value: unknown,
): Promise<void> {
  const at = Date.now();
  // The answer first, then the mark: a mark never names an answer that was not stored.
  await cache.set(
    lastKey(key),
    { at, value },
    { ttlSeconds: LAST_ANSWER_TTL_SECONDS, compress: true },
  );
  const mark: FreshMark = { fresh: at };
  await cache.set(key, mark, { ttlSeconds, compress: true });
}

/**
 * The stored answer while the key's freshness mark names it; a value stored whole under the key
 * (as earlier versions stored answers) while it is fresh and trusted; undefined otherwise.
 */
async function freshValue<T>(
  cache: Pick<CacheService, 'get'>,
  read: CachedRead<T>,
): Promise<T | undefined> {
  const mark = await cache.get(read.key, read.ttlSeconds * 1000);
  if (!isFreshMark(mark)) return read.fromCache(mark);
  const last = await lastAnswer(cache, read);
  return last && last.at === mark.fresh ? last.value : undefined;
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
