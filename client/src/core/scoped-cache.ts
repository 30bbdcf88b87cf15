import { cacheService, type CacheService } from './cache-service';
import { scopeKey } from './data-scope';

type ScopedCache = Pick<CacheService, 'get' | 'set' | 'invalidate'>;

/**
 * The cache as the data services use it: every key and pattern is put under the current
 * business and outlet ("b3.l7_orders_list"), so one outlet's lists never answer for another.
 */
export function scopedCache(
  cache: ScopedCache = cacheService,
  scope: () => string = scopeKey,
): ScopedCache {
  const inScope = (key: string) => `${scope()}_${key}`;
  return {
    get: (key, promotionMs) => cache.get(inScope(key), promotionMs),
    set: (key, value, options) => cache.set(inScope(key), value, options),
    invalidate: (pattern) => cache.invalidate(inScope(pattern)),
  };
}

export const tenantCache: ScopedCache = scopedCache();
