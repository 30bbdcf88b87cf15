import { describe, expect, it, vi } from 'vitest';
import { HostCacheOutboxStore, OUTBOX_DAMAGED_KEY, OUTBOX_STORAGE_KEY } from './outbox-store';

const disk = vi.hoisted(() => ({
  entries: new Map<string, { value: unknown; options: unknown }>(),
}));

vi.mock('@/bridge/cache', () => ({
  get: async (key: string) => disk.entries.get(key)?.value ?? null,
  set: async (key: string, value: unknown, options: unknown) => {
    disk.entries.set(key, { value: structuredClone(value), options });
  },
}));

describe('HostCacheOutboxStore', () => {
  it('keeps the outbox in the disk store without a lifetime', async () => {
    const store = new HostCacheOutboxStore();
    const state = { revision: 3, pending: [], refused: [], idMap: { 'order:17': 9001 } };
    await store.save(state);
    expect(disk.entries.get(OUTBOX_STORAGE_KEY)?.options).not.toHaveProperty('ttl');
    expect(await store.load()).toEqual(state);
  });

  it('keeps an unreadable outbox aside and reports none', async () => {
    disk.entries.set(OUTBOX_STORAGE_KEY, { value: { pending: 'x' }, options: {} });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(await new HostCacheOutboxStore().load()).toBeNull();
    expect(disk.entries.get(OUTBOX_DAMAGED_KEY)?.value).toEqual({ pending: 'x' });
  });
});
