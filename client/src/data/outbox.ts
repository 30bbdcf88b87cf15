import { apiClient, type ApiResult } from '@/core/api-client';
import { isInsideHost } from '@/core/host';
import type { DataApi } from './deps';
import { isRecord } from './normalize';
import { HostCacheOutboxStore, LocalStorageOutboxStore, MirroredOutboxStore } from './outbox-store';
import {
  emptyOutboxState,
  type NewOutboxEntry,
  type OutboxAcceptHandler,
  type OutboxApi,
  type OutboxEntry,
  type OutboxRefuseHandler,
  type OutboxSnapshot,
  type OutboxState,
  type OutboxStore,
} from './outbox-types';

export type { OutboxEntry, OutboxSnapshot } from './outbox-types';

/**
 * A persistent queue of writes the back end has not acknowledged yet. A write is stored
 * before it is first sent and leaves the queue only when the back end accepts it (2xx) or
 * refuses it on its merits (a 4xx other than the ones below); a refused write is kept in a
 * separate list until the user dismisses or retries it. Writes are resent strictly in the
 * order they were made, each with its own `Idempotency-Key`, so the back end can recognise
 * a write whose answer was lost.
 */

/**
 * Whether the back end refused the write on its merits. No answer, a server error, an
 * expired session (401), a timeout (408) or rate limiting (429) mean "try again later".
 */
export function isRefusal(result: ApiResult): boolean {
  const { status } = result;
  return status >= 400 && status < 500 && status !== 401 && status !== 408 && status !== 429;
}

const TENANT_HEADERS = ['X-Business-ID', 'X-Location-ID'];

function newKey(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') {
    return crypto.randomUUID();
  }
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
}

export class Outbox {
  private state: OutboxState = emptyOutboxState();
  private snapshot: OutboxSnapshot = { pending: [], refused: [], syncing: false };
  private readonly listeners = new Set<() => void>();
  private readonly acceptHandlers: OutboxAcceptHandler[] = [];
  private readonly refuseHandlers: OutboxRefuseHandler[] = [];
  private flushing: Promise<void> | null = null;
  private again = false;
  /** Serialises saves so an older state never lands after a newer one. */
  private saving: Promise<void> = Promise.resolve();
  readonly ready: Promise<void>;

  constructor(
    private readonly api: OutboxApi,
    private readonly store: OutboxStore,
  ) {
    this.ready = this.load();
  }

  private async load(): Promise<void> {
    try {
      const stored = await this.store.load();
      if (stored) {
        // Writes made before loading finished go behind the stored ones.
        this.state = {
          revision: Math.max(stored.revision, this.state.revision),
          pending: [...stored.pending, ...this.state.pending],
          refused: [...stored.refused, ...this.state.refused],
          idMap: { ...stored.idMap, ...this.state.idMap },
        };
        this.publish();
      }
    } catch (error) {
      console.warn('Outbox could not be read, starting empty:', error);
    }
  }

  onAccepted(handler: OutboxAcceptHandler): void {
    this.acceptHandlers.push(handler);
  }

  onRefused(handler: OutboxRefuseHandler): void {
    this.refuseHandlers.push(handler);
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  getSnapshot(): OutboxSnapshot {
    return this.snapshot;
  }

  get pending(): readonly OutboxEntry[] {
    return this.state.pending;
  }

  get refused(): readonly OutboxEntry[] {
    return this.state.refused;
  }

  /** The id the back end knows an order by: the issued id for a local order once accepted. */
  resolveOrderId(id: number): number {
    return this.state.idMap[String(id)] ?? id;
  }

  /** Stores the write durably; it is sent by the next `flush`. */
  async enqueue(input: NewOutboxEntry): Promise<OutboxEntry> {
    await this.ready;
    const entry: OutboxEntry = {
      ...input,
      headers: input.headers ?? this.tenantHeaders(),
      key: newKey(),
      createdAt: new Date().toISOString(),
      attempts: 0,
    };
    this.state = { ...this.state, pending: [...this.state.pending, entry] };
    await this.persist();
    return entry;
  }

  /** Replaces the service's record kept with a queued write (an edited unsynced order). */
  async updateMeta(key: string, meta: Record<string, unknown>): Promise<void> {
    const pending = this.state.pending.map((e) => (e.key === key ? { ...e, meta } : e));
    this.state = { ...this.state, pending };
    await this.persist();
  }

  /**
   * Sends the queued writes in order until the queue is empty or the back end cannot take
   * one now. Concurrent calls share one run; a call made during a run causes one more pass.
   */
  flush(): Promise<void> {
    if (this.flushing) {
      this.again = true;
      return this.flushing;
    }
    this.flushing = (async () => {
      await this.ready;
      this.setSyncing(true);
      try {
        do {
          this.again = false;
          while (this.state.pending.length > 0) {
            if (!(await this.sendHead())) break;
          }
        } while (this.again && this.state.pending.length > 0);
      } finally {
        this.flushing = null;
        this.setSyncing(false);
      }
    })();
    return this.flushing;
  }

  /** Puts a refused write back at the end of the queue and tries to send it. */
  async retry(key: string): Promise<void> {
    const entry = this.state.refused.find((e) => e.key === key);
    if (!entry) return;
    const again: OutboxEntry = { ...entry, refused: undefined };
    this.state = {
      ...this.state,
      refused: this.state.refused.filter((e) => e.key !== key),
      pending: [...this.state.pending, again],
    };
    await this.persist();
    await this.flush();
  }

  /** Removes a refused write after the user has seen it. */
  async dismiss(key: string): Promise<void> {
    this.state = { ...this.state, refused: this.state.refused.filter((e) => e.key !== key) };
    this.pruneIdMap();
    await this.persist();
  }

  /** Sends the head of the queue; true when the queue may go on. */
  private async sendHead(): Promise<boolean> {
    const entry = this.state.pending[0];
    const orderId = entry.orderRef === undefined ? undefined : this.resolveOrderId(entry.orderRef);
    const path =
      orderId === undefined ? entry.path : entry.path.replace('{order}', String(orderId));
    let body = entry.body;
    if (body && orderId !== undefined && 'order_id' in body) body = { ...body, order_id: orderId };
    const options = { headers: { ...entry.headers, 'Idempotency-Key': entry.key } };

    let result: ApiResult;
    try {
      if (entry.method === 'POST') result = await this.api.post(path, body, options);
      else if (entry.method === 'PUT') result = await this.api.put(path, body, options);
      else result = await this.api.delete(path, options);
    } catch (error) {
      result = { success: false, status: 0, message: String(error) };
    }

    if (result.success) {
      const serverId = this.adoptId(entry, result.data);
      this.state = { ...this.state, pending: this.without(entry.key) };
      this.pruneIdMap();
      await this.persist();
      for (const handler of this.acceptHandlers) handler(entry, result.data, serverId);
      return true;
    }
    if (isRefusal(result)) {
      const refused: OutboxEntry = {
        ...entry,
        attempts: entry.attempts + 1,
        refused: {
          status: result.status,
          message: result.message || `HTTP ${result.status}`,
          at: new Date().toISOString(),
        },
      };
      this.state = {
        ...this.state,
        pending: this.without(entry.key),
        refused: [...this.state.refused, refused],
      };
      await this.persist();
      for (const handler of this.refuseHandlers) handler(refused);
      return true;
    }
    this.state = {
      ...this.state,
      pending: this.state.pending.map((e) =>
        e.key === entry.key ? { ...e, attempts: e.attempts + 1 } : e,
      ),
    };
    await this.persist();
    return false;
  }

  private without(key: string): OutboxEntry[] {
    return this.state.pending.filter((e) => e.key !== key);
  }

  private adoptId(entry: OutboxEntry, data: unknown): number | undefined {
    if (!entry.adoptsId || entry.orderRef === undefined || !isRecord(data)) return undefined;
    const raw = isRecord(data.order) && data.id === undefined ? data.order.id : data.id;
    const id = Number(raw);
    if (raw === undefined || raw === null || raw === '' || !Number.isFinite(id)) return undefined;
    this.state = { ...this.state, idMap: { ...this.state.idMap, [String(entry.orderRef)]: id } };
    return id;
  }

  /** Forgets id mappings no queued or refused write refers to any more. */
  private pruneIdMap(): void {
    const used = new Set(
      [...this.state.pending, ...this.state.refused].map((e) => String(e.orderRef)),
    );
    const idMap: Record<string, number> = {};
    for (const [k, v] of Object.entries(this.state.idMap)) if (used.has(k)) idMap[k] = v;
    this.state = { ...this.state, idMap };
  }

  private tenantHeaders(): Record<string, string> {
    const all = this.api.getHeaders?.() ?? {};
    const headers: Record<string, string> = {};
    for (const name of TENANT_HEADERS) if (all[name] !== undefined) headers[name] = all[name];
    return headers;
  }

  private persist(): Promise<void> {
    this.state = { ...this.state, revision: this.state.revision + 1 };
    this.publish();
    const copy = this.state;
    this.saving = this.saving
      .then(() => this.store.save(copy))
      .catch((error: unknown) => console.warn('Outbox could not be saved:', error));
    return this.saving;
  }

  private setSyncing(syncing: boolean): void {
    if (this.snapshot.syncing === syncing) return;
    this.snapshot = { ...this.snapshot, syncing };
    this.emit();
  }

  private publish(): void {
    this.snapshot = {
      pending: this.state.pending,
      refused: this.state.refused,
      syncing: this.snapshot.syncing,
    };
    this.emit();
  }

  private emit(): void {
    for (const listener of this.listeners) listener();
  }
}

/**
 * The API client as the data services use it: every successful request is a sign that the
 * back end is reachable again, so it also starts sending whatever the outbox holds.
 */
export function withOutboxNudge(api: DataApi, box: Outbox): DataApi {
  const nudge = <T extends { success: boolean }>(result: T): T => {
    if (result.success && box.pending.length > 0) void box.flush();
    return result;
  };
  return {
    get: (path, options) => api.get(path, options).then(nudge),
    post: (path, body, options) => api.post(path, body, options).then(nudge),
    put: (path, body, options) => api.put(path, body, options).then(nudge),
    delete: (path, options) => api.delete(path, options).then(nudge),
  } as DataApi;
}

/**
 * Inside the host the outbox lives in the disk store and, as a mirror, in local storage:
 * logging out clears the whole disk store, and unsynced sales must outlive that.
 */
function defaultStore(): OutboxStore {
  const local = new LocalStorageOutboxStore();
  return isInsideHost() ? new MirroredOutboxStore([new HostCacheOutboxStore(), local]) : local;
}

export const outbox = new Outbox(apiClient, defaultStore());
