import { beforeEach, describe, expect, it, vi } from 'vitest';
import { CacheService } from './cache-service';
import type { DiskStore } from './cache-service';

/** In-memory disk store with expiry on the same fake clock. */
function fakeDisk(clock: { now: number }) {
  const entries = new Map<string, { value: unknown; expiresAt: number }>();
  const disk = {
    entries,
    fail: false,
    get: vi.fn(async (key: string) => {
      if (disk.fail) throw 'disk down';
      const e = entries.get(key);
      return e && e.expiresAt > clock.now ? e.value : null;
    }),
    set: vi.fn(async (key: string, value: unknown, o: { ttl: number }) => {
      if (disk.fail) throw 'disk down';
      entries.set(key, { value, expiresAt: clock.now + o.ttl * 1000 });
    }),
    has: vi.fn(async (key: string) => (entries.get(key)?.expiresAt ?? 0) > clock.now),
    remove: vi.fn(async (key: string) => void entries.delete(key)),
    clear: vi.fn(async () => entries.clear()),
    stats: vi.fn(async () => ({ totalSize: entries.size, activeSize: entries.size })),
  };
  return disk;
}

function cacheItems(): string[] {
  return Object.keys(localStorage).filter((k) => k.startsWith('zelmora_cache_'));
}

describe('CacheService', () => {
  const clock = { now: 1_000_000 };
  let disk: ReturnType<typeof fakeDisk>;
  const make = (isHostAvailable: boolean) =>
    new CacheService({ isHostAvailable, disk: disk as DiskStore, now: () => clock.now });

  beforeEach(() => {
    localStorage.clear();
    clock.now = 1_000_000;
    disk = fakeDisk(clock);
    vi.spyOn(console, 'debug').mockImplementation(() => {});
  });

  it('expires memory entries; get deletes them, getSync does not', async () => {
    const cache = make(false);
    await cache.set('orders_list', [1], { ttlSeconds: 60, memoryOnly: true });
    clock.now += 59_999;
    expect(cache.getSync('orders_list')).toEqual([1]);
    expect(await cache.get('orders_list')).toEqual([1]);
    clock.now += 1;
    expect(cache.getSync('orders_list')).toBeNull();
    expect((await cache.getStats()).memoryItems).toBe(1);
    expect(await cache.get('orders_list')).toBeNull();
    expect((await cache.getStats()).memoryItems).toBe(0);
  });

  it('writes disk inside the host and exactly one local item outside it', async () => {
    const inside = make(true);
    await inside.set(
      'menu_catalog_data',
      { a: 1 },
      { ttlSeconds: 600, compressionMethod: 'lzma2' },
    );
    expect(cacheItems()).toEqual([]);
    expect(disk.set).toHaveBeenCalledWith(
      'menu_catalog_data',
      { a: 1 },
      {
        ttl: 600,
        compress: true,
        compressionMethod: 'lzma2',
      },
    );

    const outside = make(false);
    await outside.set('menu_catalog_data', { a: 1 });
    expect(cacheItems()).toEqual(['zelmora_cache_menu_catalog_data']);
    expect(JSON.parse(localStorage.getItem('zelmora_cache_menu_catalog_data')!)).toEqual({
      data: { a: 1 },
      expiresAt: clock.now + 300_000,
    });
  });

  it('falls back to local storage when the disk write fails', async () => {
    disk.fail = true;
    await make(true).set('k', 'v');
    expect(cacheItems()).toEqual(['zelmora_cache_k']);
    // and a restart reads it back through the failing disk tier
    expect(await make(true).get('k')).toBe('v');
  });

  it('memoryOnly values do not survive a restart', async () => {
    await make(false).set('k', 'v', { memoryOnly: true });
    expect(await make(false).get('k')).toBeNull();
  });

  it('promotes disk values with the caller lifetime and asks the disk again after it', async () => {
    await make(true).set('orders_list', [1], { ttlSeconds: 3600 });
    const cache = make(true);
    expect(await cache.get('orders_list', 60_000)).toEqual([1]);
    expect(disk.get).toHaveBeenCalledTimes(1);
    clock.now += 59_000;
    await cache.get('orders_list', 60_000);
    expect(disk.get).toHaveBeenCalledTimes(1);
    clock.now += 1_000;
    await cache.get('orders_list', 60_000);
    expect(disk.get).toHaveBeenCalledTimes(2);
  });

  it('removes expired local items and leaves unreadable ones', async () => {
    localStorage.setItem(
      'zelmora_cache_old',
      JSON.stringify({ data: 1, expiresAt: clock.now - 1 }),
    );
    localStorage.setItem('zelmora_cache_bad', '{not json');
    localStorage.setItem('zelmora_cache_forever', JSON.stringify({ data: 7 }));
    const cache = make(false);
    expect(await cache.get('old')).toBeNull();
    expect(localStorage.getItem('zelmora_cache_old')).toBeNull();
    expect(await cache.get('bad')).toBeNull();
    expect(localStorage.getItem('zelmora_cache_bad')).toBe('{not json');
    expect(await cache.get('forever')).toBe(7);
    expect(await cache.has('forever')).toBe(true); // promoted into memory now
    expect(await make(false).has('forever')).toBe(false); // local storage alone never counts
  });

  it('invalidates plain keys and prefix patterns in every tier', async () => {
    const inside = make(true);
    await inside.set('orders_list', 1);
    await inside.set('orders_x', 2);
    await inside.set('menu_item_1', 3);
    localStorage.setItem('zelmora_cache_orders_list', JSON.stringify({ data: 1 }));

    await inside.invalidate('orders');
    expect(inside.getSync('orders_list')).toBe(1);

    await inside.invalidate('orders_x');
    expect(inside.getSync('orders_x')).toBeNull();
    expect(inside.getSync('orders_list')).toBe(1);

    // a fresh instance (after a restart) still finds the disk keys to drop by prefix
    const restarted = make(true);
    await restarted.invalidate('orders_*');
    expect(inside.getSync('orders_list')).toBe(1); // other instance's memory is its own
    expect([...disk.entries.keys()]).toEqual(['menu_item_1']);
    expect(cacheItems()).toEqual([]);
  });

  it('clearAll drops cache and refresh items but keeps the session and theme', async () => {
    const cache = make(true);
    await cache.set('a', 1);
    localStorage.setItem('zelmora_cache_b', '{}');
    localStorage.setItem('zelmora_refresh_orders', '1');
    localStorage.setItem('zelmora_auth_token', 't');
    localStorage.setItem('zelmora-theme', 'light');
    await cache.clearAll();
    expect(disk.entries.size).toBe(0);
    expect(await cache.getStats()).toEqual({ memoryItems: 0, diskTotal: 0, diskActive: 0 });
    expect(Object.keys(localStorage).sort()).toEqual(['zelmora-theme', 'zelmora_auth_token']);
  });
});
