import * as bridgeCache from '../bridge/cache';
import { isInsideHost } from './host';

export interface CacheEntry {
  data: unknown;
  expiresAt: number;
}

export interface CacheSetOptions {
  ttlSeconds?: number;
  memoryOnly?: boolean;
  compress?: boolean;
  compressionMethod?: 'zlib' | 'lzma2' | string;
}

export interface CacheStats {
  memoryItems: number;
  diskTotal: number;
  diskActive: number;
}

/** The host's disk cache store as the cache service uses it. */
export interface DiskStore {
  get(key: string): Promise<unknown>;
  set(
    key: string,
    value: unknown,
    options: { ttl: number; compress: boolean; compressionMethod: 'zlib' | 'lzma2' },
  ): Promise<unknown>;
  has(key: string): Promise<boolean>;
  remove(key: string): Promise<unknown>;
  clear(): Promise<unknown>;
  stats(): Promise<{ totalSize: number; activeSize: number }>;
}

export interface CacheServiceDeps {
  isHostAvailable?: boolean;
  disk?: DiskStore;
  storage?: () => Storage | null;
  now?: () => number;
}

export const CACHE_PREFIX = 'zelmora_cache_';
export const REFRESH_PREFIX = 'zelmora_refresh_';
// The disk store has no key listing, so the keys written to it are remembered here for
// prefix invalidation (also across restarts). Deliberately outside CACHE_PREFIX.
const DISK_KEYS_ITEM = 'zelmora_disk_cache_keys';
const DEFAULT_TTL_SECONDS = 300;
const DEFAULT_PROMOTION_MS = 300_000;

function defaultStorage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

function matcher(pattern: string): (key: string) => boolean {
  if (pattern.endsWith('*')) {
    const prefix = pattern.slice(0, -1);
    return (key) => key.startsWith(prefix);
  }
  return (key) => key === pattern;
}

/** Three-tier cache: memory, then the host's disk store (inside the host) or local storage. */
export class CacheService {
  private readonly memory = new Map<string, CacheEntry>();
  private readonly isHostAvailable: boolean;
  private readonly disk: DiskStore;
  private readonly storage: () => Storage | null;
  private readonly now: () => number;

  constructor(deps: CacheServiceDeps = {}) {
    this.isHostAvailable = deps.isHostAvailable ?? isInsideHost();
    this.disk = deps.disk ?? (bridgeCache as unknown as DiskStore);
    this.storage = deps.storage ?? defaultStorage;
    this.now = deps.now ?? Date.now;
  }

  async get<T = unknown>(
    key: string,
    promotionMs: number = DEFAULT_PROMOTION_MS,
  ): Promise<T | null> {
    const now = this.now();
    const entry = this.memory.get(key);
    if (entry) {
      if (entry.expiresAt > now) return entry.data as T;
      this.memory.delete(key);
    }

    if (this.isHostAvailable) {
      try {
        const value = await this.disk.get(key);
        if (value !== null && value !== undefined) {
          this.memory.set(key, { data: value, expiresAt: now + promotionMs });
          return value as T;
        }
      } catch (error) {
        console.debug('Disk-cache read fell back to local storage:', error);
      }
    }

    const storage = this.storage();
    let raw: string | null | undefined;
    try {
      raw = storage?.getItem(CACHE_PREFIX + key);
    } catch {
      return null;
    }
    if (storage && raw !== null && raw !== undefined) {
      let parsed: unknown;
      try {
        parsed = JSON.parse(raw);
      } catch {
        return null; // unreadable items are left alone
      }
      if (parsed !== null && typeof parsed === 'object') {
        const item = parsed as { data?: unknown; expiresAt?: unknown };
        const expiresAt = typeof item.expiresAt === 'number' ? item.expiresAt : 0;
        if (!expiresAt || expiresAt > now) {
          this.memory.set(key, {
            data: item.data,
            expiresAt: expiresAt || now + DEFAULT_PROMOTION_MS,
          });
          return (item.data ?? null) as T | null;
        }
      }
      storage.removeItem(CACHE_PREFIX + key);
    }
    return null;
  }

  getSync<T = unknown>(key: string): T | null {
    const entry = this.memory.get(key);
    return entry && entry.expiresAt > this.now() ? (entry.data as T) : null;
  }

  async set(key: string, value: unknown, options: CacheSetOptions = {}): Promise<void> {
    const ttlSeconds = options.ttlSeconds ?? DEFAULT_TTL_SECONDS;
    const expiresAt = this.now() + ttlSeconds * 1000;
    this.memory.set(key, { data: value, expiresAt });
    if (options.memoryOnly) return;

    if (this.isHostAvailable) {
      try {
        this.rememberDiskKey(key);
        await this.disk.set(key, value, {
          ttl: ttlSeconds,
          compress: options.compress ?? true,
          compressionMethod: options.compressionMethod === 'lzma2' ? 'lzma2' : 'zlib',
        });
        return;
      } catch (error) {
        console.debug('Disk-cache write fell back to local storage:', error);
      }
    }

    try {
      this.storage()?.setItem(CACHE_PREFIX + key, JSON.stringify({ data: value, expiresAt }));
    } catch {
      // quota or serialisation failures leave the value in memory only
    }
  }

  async has(key: string): Promise<boolean> {
    if (this.getSync(key) !== null) return true;
    if (!this.isHostAvailable) return false;
    try {
      return Boolean(await this.disk.has(key));
    } catch {
      return false;
    }
  }

  async invalidate(pattern: string): Promise<void> {
    const matches = matcher(pattern);
    for (const key of [...this.memory.keys()]) if (matches(key)) this.memory.delete(key);

    if (this.isHostAvailable) {
      const keys = pattern.endsWith('*') ? this.diskKeys().filter(matches) : [pattern];
      for (const key of keys) {
        try {
          await this.disk.remove(key);
          this.forgetDiskKey(key);
        } catch (error) {
          console.debug('Disk-cache removal failed:', error);
        }
      }
    }

    this.removeStorageItems((name) =>
      name.startsWith(CACHE_PREFIX) ? matches(name.slice(CACHE_PREFIX.length)) : false,
    );
  }

  async clearAll(): Promise<void> {
    this.memory.clear();
    if (this.isHostAvailable) {
      try {
        await this.disk.clear();
      } catch (error) {
        console.debug('Disk-cache clear failed:', error);
      }
    }
    this.removeStorageItems(
      (name) =>
        name.startsWith(CACHE_PREFIX) || name.startsWith(REFRESH_PREFIX) || name === DISK_KEYS_ITEM,
    );
  }

  async getStats(): Promise<CacheStats> {
    let diskTotal = 0;
    let diskActive = 0;
    if (this.isHostAvailable) {
      try {
        const stats = await this.disk.stats();
        diskTotal = stats?.totalSize ?? 0;
        diskActive = stats?.activeSize ?? 0;
      } catch {
        // a store that cannot answer counts as empty
      }
    }
    return { memoryItems: this.memory.size, diskTotal, diskActive };
  }

  private removeStorageItems(matches: (name: string) => boolean): void {
    try {
      const storage = this.storage();
      if (!storage) return;
      const names: string[] = [];
      for (let i = 0; i < storage.length; i++) {
        const name = storage.key(i);
        if (name !== null && matches(name)) names.push(name);
      }
      for (const name of names) storage.removeItem(name);
    } catch {
      // local storage failures are not the caller's concern
    }
  }

  private diskKeys(): string[] {
    try {
      const parsed: unknown = JSON.parse(this.storage()?.getItem(DISK_KEYS_ITEM) ?? '[]');
      return Array.isArray(parsed) ? parsed.filter((k): k is string => typeof k === 'string') : [];
    } catch {
      return [];
    }
  }

  private writeDiskKeys(keys: string[]): void {
    try {
      this.storage()?.setItem(DISK_KEYS_ITEM, JSON.stringify(keys));
    } catch {
      // losing the index only weakens prefix removal on disk; expiry still applies
    }
  }

  private rememberDiskKey(key: string): void {
    const keys = this.diskKeys();
    if (!keys.includes(key)) this.writeDiskKeys([...keys, key]);
  }

  private forgetDiskKey(key: string): void {
    const keys = this.diskKeys();
    if (keys.includes(key)) this.writeDiskKeys(keys.filter((k) => k !== key));
  }
}

export const cacheService = new CacheService();
