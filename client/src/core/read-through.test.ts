import { describe, expect, it, vi } from 'vitest';
import type { ApiResult } from './api-client';
import { CacheService } from './cache-service';
import { getConnectionStatus } from './connection-status';
import { setDemoMode } from './data-scope';
import { nonEmptyList, readThrough, type CachedRead } from './read-through';
import { scopedCache } from './scoped-cache';

function setup(first: ApiResult | (() => never)) {
  const clock = { now: 1_000_000 };
  const cache = new CacheService({
    isHostAvailable: false,
    storage: () => null,
    now: () => clock.now,
  });
  let answer = first;
  const api = {
    get: vi.fn(async () => (typeof answer === 'function' ? answer() : answer)),
  };
  const read: CachedRead<number[]> = {
    key: 'numbers',
    ttlSeconds: 60,
    path: '/v2/numbers',
    fromCache: (cached) => nonEmptyList<number>(cached),
    map: (data) => nonEmptyList<number>(data)?.map((n) => n * 10),
    fallback: () => [0],
    failure: 'Failed to fetch numbers:',
  };
  return {
    clock,
    cache,
    api,
    read: (extra: Partial<CachedRead<number[]>> = {}) =>
      readThrough(api, cache, { ...read, ...extra }),
    answer: (next: ApiResult) => (answer = next),
  };
}

const ok = (data: unknown): ApiResult => ({ success: true, data, status: 200 });

describe('readThrough', () => {
  it('stores a usable answer mapped and serves it from the cache until it is stale', async () => {
    const t = setup(ok([1, 2]));
    expect(await t.read()).toEqual({ value: [10, 20], source: 'server' });
    t.answer(ok([3]));
    expect(await t.read()).toEqual({ value: [10, 20], source: 'cache' });
    expect(t.api.get).toHaveBeenCalledTimes(1);
    t.clock.now += 60_000;
    expect(await t.read()).toEqual({ value: [30], source: 'server' });
  });

  it('asks the back end when forced or when the cached value is not trusted, and stores the answer', async () => {
    const t = setup(ok([1]));
    await t.cache.set('numbers', []);
    expect(await t.read()).toEqual({ value: [10], source: 'server' });
    t.answer(ok([2]));
    expect(await t.read({ force: true })).toEqual({ value: [20], source: 'server' });
    expect(await t.read()).toEqual({ value: [20], source: 'cache' });
  });

  it.each([
    ['a failed answer', { success: false, status: 503, message: 'down' } as ApiResult],
    ['an unreachable server', { success: false, status: 0 } as ApiResult],
    ['an answer with nothing usable', ok([])],
  ])('falls back on %s and stores nothing', async (_name, answer) => {
    const t = setup(answer);
    expect(await t.read()).toEqual({ value: [0], source: 'fallback' });
    expect(t.cache.getSync('numbers')).toBeNull();
  });

  it('logs a throw with its text and falls back', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const t = setup(() => {
      throw new Error('boom');
    });
    expect(await t.read()).toEqual({ value: [0], source: 'fallback' });
    expect(warn).toHaveBeenCalledWith('Failed to fetch numbers:', expect.any(Error));
    warn.mockRestore();
  });

  it('shows the last answer while the server cannot be reached, and says from when', async () => {
    const t = setup(ok([1]));
    const fetchedAt = Date.now();
    await t.read();
    t.answer({ success: false, status: 0, message: 'down' });
    const outcome = await t.read({ force: true });
    expect(outcome).toMatchObject({ value: [10], source: 'offline' });
    expect(outcome.at).toBeGreaterThanOrEqual(fetchedAt);
    expect(getConnectionStatus().offlineDataAt).toBe(outcome.at);
    t.answer(ok([2]));
    expect(await t.read({ force: true })).toEqual({ value: [20], source: 'server' });
    expect(getConnectionStatus().offlineDataAt).toBeNull();
  });

  it('stores an answer once, and an invalidated key still leaves it for showing offline', async () => {
    const t = setup(ok([1]));
    const set = vi.spyOn(t.cache, 'set');
    await t.read();
    const withValue = set.mock.calls.filter(([, v]) => JSON.stringify(v).includes('[10]'));
    expect(withValue).toHaveLength(1);
    await t.cache.invalidate('numbers');
    t.answer({ success: false, status: 0, message: 'down' });
    expect(await t.read()).toMatchObject({ value: [10], source: 'offline' });
  });

  it('asks nothing and caches nothing in the demo', async () => {
    setDemoMode(true);
    try {
      const t = setup(ok([1]));
      expect(await t.read()).toEqual({ value: [0], source: 'fallback' });
      expect(t.api.get).not.toHaveBeenCalled();
    } finally {
      setDemoMode(false);
    }
  });
});

describe('scopedCache', () => {
  it("keeps each outlet's entries apart, also when invalidating", async () => {
    let scope = 'b1.l1';
    const cache = scopedCache(
      new CacheService({ isHostAvailable: false, storage: () => null }),
      () => scope,
    );
    await cache.set('orders_list', ['from outlet 1']);
    scope = 'b1.l2';
    expect(await cache.get('orders_list')).toBeNull();
    await cache.set('orders_list', ['from outlet 2']);
    await cache.invalidate('orders_*');
    scope = 'b1.l1';
    expect(await cache.get('orders_list')).toEqual(['from outlet 1']);
  });
});
