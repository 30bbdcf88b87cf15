import { apiClient, type ApiResult } from '@/core/api-client';
import { isDemoMode } from '@/core/data-scope';
import { isInsideHost } from '@/core/host';
import { onSignedIn } from '@/core/session-events';
import type { DataApi } from '../deps';
import { isRecord } from '../normalize';
import {
  HostCacheOutboxStore,
  LocalStorageOutboxStore,
  MemoryOutboxStore,
  MirroredOutboxStore,
} from './outbox-store';
import {
  emptyOutboxState,
  type NewOutboxEntry,
  type OutboxAcceptHandler,
  type OutboxApi,
  type OutboxEntry,
  type OutboxOutcome,
  type OutboxRef,
  type OutboxRefuseHandler,
  type OutboxSnapshot,
  type OutboxState,
  type OutboxStore,
} from './outbox-types';

export type { OutboxEntry, OutboxOutcome, OutboxRef, OutboxSnapshot } from './outbox-types';

/**
 * A persistent queue of writes the back end has not acknowledged yet. A write is stored
 * before it is first sent and leaves the queue only when the back end accepts it (2xx) or
 * refuses it on its merits (a 4xx other than the ones below); a refused write is kept in a
 * separate list until the user dismisses or retries it. Writes are resent strictly in the
 * order they were made, each with its own `Idempotency-Key`, so the back end can recognise
 * a write whose answer was lost.
 *
 * A write is sent only under a session of the business that made it, and never from the demo.
 * An expired session (401) pauses sending until `resume` (after the user signs in again). A
 * write that fails the same way `sameFailuresToRefuse` times in a row, each time sent while
 * the server answered its health check, is refused rather than resent for ever: it may be
 * the very request that takes the server down.
 */

/**
 * Whether the back end refused the write on its merits. No answer, a server error, an
 * expired session (401), a timeout (408) or rate limiting (429) mean "try again later".
 */
export function isRefusal(result: ApiResult): boolean {
  const { status } = result;
  return status >= 400 && status < 500 && status !== 401 && status !== 408 && status !== 429;
}

function refKey(ref: OutboxRef): string {
  return `${ref.family}:${ref.id}`;
}

/** How many id mappings are kept after their writes are done. */
const ID_MAP_KEPT = 200;

const TENANT_HEADERS = ['X-Business-ID', 'X-Location-ID'];

export interface OutboxOptions {
  /** Whether the server answers its health check now; without it no write is refused for repeating. */
  health?: () => Promise<boolean>;
  /** Failures in a row, the same way and with the server up, after which a write is refused. */
  sameFailuresToRefuse?: number;
}

const SAME_FAILURES_TO_REFUSE = 3;

function scopeOf(headers: Record<string, string>): string {
  return `b${headers['X-Business-ID'] ?? '-'}.l${headers['X-Location-ID'] ?? '-'}`;
}

/** The scope of an entry; one stored before entries had a scope is its tenant headers'. */
export function entryScope(entry: OutboxEntry): string {
  return entry.scope ?? scopeOf(entry.headers ?? {});
}

const businessOf = (scope: string) => scope.split('.')[0];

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
  /** Outcomes of the writes a `write` call is waiting for, by key. */
  private readonly awaited = new Map<string, OutboxOutcome | null>();
  /** Serialises saves so an older state never lands after a newer one. */
  private saving: Promise<void> = Promise.resolve();
  /** Set by a 401; nothing is sent until `resume`. */
  private paused = false;
  readonly ready: Promise<void>;

  constructor(
    private readonly api: OutboxApi,
    private readonly store: OutboxStore,
    private readonly options: OutboxOptions = {},
  ) {
    this.ready = this.load();
  }

  /** The scope new writes get: "demo", or the business and outlet of the API's headers. */
  scope(): string {
    if (isDemoMode()) return 'demo';
    const all = this.api.getHeaders?.() ?? {};
    return all['X-Business-ID'] === undefined ? 'b-.l-' : scopeOf(all);
  }

  /** Stops sending after an expired session; the writes stay queued. */
  pause(): void {
    this.paused = true;
  }

  /** Sends again after a new sign-in; only the writes of the new session's business go. */
  resume(): Promise<void> {
    this.paused = false;
    return this.flush();
  }

  get isPaused(): boolean {
    return this.paused;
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

  /** The id the back end knows a record by: the issued id for a local record once accepted. */
  resolveId(ref: OutboxRef): number {
    return this.state.idMap[refKey(ref)] ?? ref.id;
  }

  /**
   * Stores the write, then sends the queue up to it. Returns what became of it: accepted
   * (with the answer), refused on its merits, or still queued because the back end could not
   * take it now.
   */
  async write(input: NewOutboxEntry): Promise<OutboxOutcome> {
    // The demo has no server: its writes live only in the services' memory.
    if (isDemoMode()) return { state: 'accepted', data: undefined };
    const entry = await this.enqueue(input);
    this.awaited.set(entry.key, null);
    try {
      await this.flush();
      return this.awaited.get(entry.key) ?? { state: 'queued' };
    } finally {
      this.awaited.delete(entry.key);
    }
  }

  /** Stores the write durably; it is sent by the next `flush`. */
  async enqueue(input: NewOutboxEntry): Promise<OutboxEntry> {
    await this.ready;
    const entry: OutboxEntry = {
      ...input,
      headers: input.headers ?? this.tenantHeaders(),
      scope: this.scope(),
      key: newKey(),
      createdAt: new Date().toISOString(),
      attempts: 0,
    };
    this.state = { ...this.state, pending: [...this.state.pending, entry] };
    await this.persist();
    return entry;
  }

  /** Replaces the service's record kept with a queued or refused write (an edited record). */
  async updateMeta(key: string, meta: Record<string, unknown>): Promise<void> {
    const change = (e: OutboxEntry) => (e.key === key ? { ...e, meta } : e);
    this.state = {
      ...this.state,
      pending: this.state.pending.map(change),
      refused: this.state.refused.map(change),
    };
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
          for (let head = this.nextSendable(); head; head = this.nextSendable()) {
            if (!(await this.sendHead(head))) break;
          }
        } while (this.again && this.nextSendable());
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

  /**
   * The oldest queued write the current session may send, or undefined: none while paused
   * or in the demo; a demo write never; another business's writes wait for its own session.
   */
  private nextSendable(): OutboxEntry | undefined {
    if (this.paused) return undefined;
    const scope = this.scope();
    if (scope === 'demo') return undefined;
    return this.state.pending.find((e) => {
      const own = entryScope(e);
      if (own === 'demo') return false;
      return businessOf(own) === 'b-' || businessOf(own) === businessOf(scope);
    });
  }

  /** Whether a write that failed before may be sent now: the server must be up. */
  private async serverUp(entry: OutboxEntry): Promise<boolean> {
    if (!this.options.health || !entry.failure) return true;
    try {
      return await this.options.health();
    } catch {
      return false;
    }
  }

  /** Sends one queued write; true when the queue may go on. */
  private async sendHead(entry: OutboxEntry): Promise<boolean> {
    if (!(await this.serverUp(entry))) return false;
    const path = entry.ref
      ? entry.path.replace('{id}', String(this.resolveId(entry.ref)))
      : entry.path;
    let body = entry.body;
    if (body && entry.links) {
      body = { ...body };
      for (const [field, ref] of Object.entries(entry.links)) body[field] = this.resolveId(ref);
    }
    const options = { headers: { ...entry.headers, 'Idempotency-Key': entry.key } };

    let result: ApiResult;
    try {
      if (entry.method === 'POST') result = await this.api.post(path, body, options);
      else if (entry.method === 'PUT') result = await this.api.put(path, body, options);
      else result = await this.api.delete(path, options);
    } catch (error) {
      result = { success: false, status: 0, message: String(error) };
    }

    // A removal answered "not found" has its effect: the record is gone, perhaps by an earlier
    // send of this very write whose answer was lost.
    if (result.success || (entry.method === 'DELETE' && result.status === 404)) {
      const serverId = this.adoptId(entry, result.data);
      this.state = { ...this.state, pending: this.without(entry.key) };
      this.pruneIdMap();
      await this.persist();
      this.settle(entry.key, { state: 'accepted', data: result.data, serverId });
      for (const handler of this.acceptHandlers) handler(entry, result.data, serverId);
      return true;
    }
    if (result.status === 401) {
      // Every other write would meet the same answer: wait for the user to sign in again.
      this.paused = true;
      await this.countAttempt(entry, undefined);
      return false;
    }
    const message = result.message || `HTTP ${result.status}`;
    const failure = this.options.health
      ? {
          status: result.status,
          message,
          count:
            entry.failure?.status === result.status && entry.failure.message === message
              ? entry.failure.count + 1
              : 1,
        }
      : undefined;
    const limit = this.options.sameFailuresToRefuse ?? SAME_FAILURES_TO_REFUSE;
    if (isRefusal(result) || (failure && result.status !== 429 && failure.count >= limit)) {
      const refused: OutboxEntry = {
        ...entry,
        attempts: entry.attempts + 1,
        failure: undefined,
        refused: {
          status: result.status,
          message,
          at: new Date().toISOString(),
        },
      };
      this.state = {
        ...this.state,
        pending: this.without(entry.key),
        refused: [...this.state.refused, refused],
      };
      await this.persist();
      this.settle(entry.key, { state: 'refused', ...refused.refused! });
      for (const handler of this.refuseHandlers) handler(refused);
      return true;
    }
    await this.countAttempt(entry, failure);
    return false;
  }

  private async countAttempt(entry: OutboxEntry, failure: OutboxEntry['failure']): Promise<void> {
    this.state = {
      ...this.state,
      pending: this.state.pending.map((e) =>
        e.key === entry.key ? { ...e, attempts: e.attempts + 1, failure } : e,
      ),
    };
    await this.persist();
  }

  private without(key: string): OutboxEntry[] {
    return this.state.pending.filter((e) => e.key !== key);
  }

  private settle(key: string, outcome: OutboxOutcome): void {
    if (this.awaited.has(key)) this.awaited.set(key, outcome);
  }

  /** Takes the issued id of a create: the answer's `id`, or that of its record member. */
  private adoptId(entry: OutboxEntry, data: unknown): number | undefined {
    if (!entry.adoptsId || !entry.ref || !isRecord(data)) return undefined;
    const member = data[entry.ref.family];
    const raw = isRecord(member) && data.id === undefined ? member.id : data.id;
    const id = Number(raw);
    if (raw === undefined || raw === null || raw === '' || !Number.isFinite(id)) return undefined;
    this.state = { ...this.state, idMap: { ...this.state.idMap, [refKey(entry.ref)]: id } };
    return id;
  }

  /**
   * Forgets the oldest id mappings beyond the newest `ID_MAP_KEPT` that no queued or refused
   * write refers to. Recent ones stay: a screen may still hold a record by its local id.
   */
  private pruneIdMap(): void {
    const entries = Object.entries(this.state.idMap);
    if (entries.length <= ID_MAP_KEPT) return;
    const used = new Set<string>();
    for (const e of [...this.state.pending, ...this.state.refused]) {
      if (e.ref) used.add(refKey(e.ref));
      for (const ref of Object.values(e.links ?? {})) used.add(refKey(ref));
    }
    const idMap: Record<string, number> = {};
    entries.forEach(([k, v], i) => {
      if (used.has(k) || i >= entries.length - ID_MAP_KEPT) idMap[k] = v;
    });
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

export const outbox = new Outbox(apiClient, defaultStore(), {
  health: async () => (await apiClient.get('/healthz')).success,
});
// Any request answered 401 means every write would be: wait for the next sign-in.
apiClient.onUnauthorized(() => outbox.pause());
onSignedIn(() => void outbox.resume());

/** An outbox of its own, kept in memory, for a service built on another API (tests). */
export function memoryOutbox(api: OutboxApi): Outbox {
  return new Outbox(api, new MemoryOutboxStore());
}
