import * as diskCache from '@/bridge/cache';
import {
  emptyOutboxState,
  parseOutboxState,
  type OutboxState,
  type OutboxStore,
} from './outbox-types';

export const OUTBOX_STORAGE_KEY = 'zelmora_outbox';
/** Where an unreadable stored outbox is moved, so that nothing in it is overwritten. */
export const OUTBOX_DAMAGED_KEY = 'zelmora_outbox_unreadable';

/** The outbox in the web view's local storage. */
export class LocalStorageOutboxStore implements OutboxStore {
  constructor(private readonly key = OUTBOX_STORAGE_KEY) {}

  async load(): Promise<OutboxState | null> {
    const text = globalThis.localStorage?.getItem(this.key);
    if (text === null || text === undefined) return null;
    let state: OutboxState | null = null;
    try {
      state = parseOutboxState(JSON.parse(text));
    } catch {
      state = null;
    }
    if (!state) {
      console.warn('Stored outbox is unreadable; kept aside as', OUTBOX_DAMAGED_KEY);
      globalThis.localStorage.setItem(OUTBOX_DAMAGED_KEY, text);
      globalThis.localStorage.removeItem(this.key);
    }
    return state;
  }

  async save(state: OutboxState): Promise<void> {
    globalThis.localStorage?.setItem(this.key, JSON.stringify(state));
  }
}

/** The outbox in the host's disk store, without lifetime and uncompressed. */
export class HostCacheOutboxStore implements OutboxStore {
  constructor(private readonly key = OUTBOX_STORAGE_KEY) {}

  async load(): Promise<OutboxState | null> {
    const value = await diskCache.get(this.key);
    if (value === null) return null;
    const state = parseOutboxState(value);
    if (!state) {
      console.warn('Outbox in the disk store is unreadable; kept aside as', OUTBOX_DAMAGED_KEY);
      await diskCache.set(OUTBOX_DAMAGED_KEY, value, { compress: false });
    }
    return state;
  }

  async save(state: OutboxState): Promise<void> {
    await diskCache.set(this.key, state, { compress: false });
  }
}

/**
 * Several stores kept in step: every save goes to all of them and loading takes the copy
 * with the highest revision. One store failing or having been cleared loses nothing.
 */
export class MirroredOutboxStore implements OutboxStore {
  constructor(private readonly stores: OutboxStore[]) {}

  async load(): Promise<OutboxState | null> {
    const copies = await Promise.all(
      this.stores.map((s) =>
        s.load().catch((error: unknown) => {
          console.warn('Outbox copy could not be read:', error);
          return null;
        }),
      ),
    );
    let best: OutboxState | null = null;
    for (const copy of copies) if (copy && (!best || copy.revision > best.revision)) best = copy;
    return best;
  }

  async save(state: OutboxState): Promise<void> {
    const results = await Promise.allSettled(this.stores.map((s) => s.save(state)));
    if (results.every((r) => r.status === 'rejected')) {
      throw (results[0] as PromiseRejectedResult).reason;
    }
  }
}

/** An outbox kept only in memory (tests, or a page without any storage). */
export class MemoryOutboxStore implements OutboxStore {
  state: OutboxState = emptyOutboxState();

  async load(): Promise<OutboxState | null> {
    return structuredClone(this.state);
  }

  async save(state: OutboxState): Promise<void> {
    this.state = structuredClone(state);
  }
}
