import type { ApiClient } from '@/core/api-client';
import type { CacheService } from '@/core/cache-service';

/** The part of the API client the data services use; tests pass a fake. */
export type DataApi = Pick<ApiClient, 'get' | 'post' | 'put' | 'delete'>;

/** The part of the cache service the data services use. */
export type DataCache = Pick<CacheService, 'get' | 'set' | 'invalidate'>;

/** Logs an unexpected error the way every data service does: a fixed text, then the error. */
export function warn(text: string, error: unknown): void {
  console.warn(text, error);
}
