import type { DataApi } from '../deps';
import { isRecord } from '../normalize';

export type OutboxMethod = 'POST' | 'PUT' | 'DELETE';

export interface OutboxRefusal {
  status: number;
  message: string;
  at: string;
}

/** A record named by a write: its family ("order", "customer", ...) and id. */
export interface OutboxRef {
  family: string;
  /** A local id until the back end has issued one; resolved when the write is sent. */
  id: number;
}

export interface OutboxEntry {
  /** Idempotency key of the write; also the entry's identity. */
  key: string;
  /** What the write does, for the owning service ("create_order", "payment", ...). */
  kind: string;
  method: OutboxMethod;
  /** Request path; "{id}" stands for the id of `ref` as the back end knows it. */
  path: string;
  body: Record<string, unknown> | null;
  /** The record the write concerns. */
  ref?: OutboxRef;
  /** A create: the id in the accepted answer replaces `ref` in every later write. */
  adoptsId?: boolean;
  /** Body fields that name a record; each is sent with that record's id as the back end knows it. */
  links?: Record<string, OutboxRef>;
  /** Text shown to the user in the list of unsynced or refused writes. */
  label: string;
  /** Owning service's own record of the write (snapshots shown while it is unsynced). */
  meta?: Record<string, unknown>;
  /** Tenant headers at the time of the write, so a later send cannot go to another outlet. */
  headers?: Record<string, string>;
  /**
   * Whose write it is: "demo", or "b<business>.l<outlet>" of the session that made it. A
   * demo write is never sent, and a write is sent only under a session of its own business.
   */
  scope?: string;
  createdAt: string;
  attempts: number;
  /** The last failure that was not a refusal, and how many sends in a row failed that way. */
  failure?: { status: number; message: string; count: number };
  refused?: OutboxRefusal;
}

export interface OutboxState {
  /** Grows with every save; the newest copy wins when several stores hold one. */
  revision: number;
  pending: OutboxEntry[];
  refused: OutboxEntry[];
  /** "family:local id" → server id, for writes queued behind the create. */
  idMap: Record<string, number>;
}

export interface OutboxStore {
  load(): Promise<OutboxState | null>;
  save(state: OutboxState): Promise<void>;
}

export interface OutboxSnapshot {
  pending: readonly OutboxEntry[];
  refused: readonly OutboxEntry[];
  syncing: boolean;
}

export type OutboxAcceptHandler = (entry: OutboxEntry, data: unknown, serverId?: number) => void;
export type OutboxRefuseHandler = (entry: OutboxEntry) => void;

/** What became of a write by the time `Outbox.write` returns. */
export type OutboxOutcome =
  | { state: 'accepted'; data: unknown; serverId?: number }
  | { state: 'queued' }
  | { state: 'refused'; status: number; message: string };

export type OutboxApi = DataApi & { getHeaders?: () => Record<string, string> };

export type NewOutboxEntry = Omit<
  OutboxEntry,
  'key' | 'createdAt' | 'attempts' | 'refused' | 'failure' | 'scope'
>;

export function emptyOutboxState(): OutboxState {
  return { revision: 0, pending: [], refused: [], idMap: {} };
}

function isRef(value: unknown): value is OutboxRef {
  return isRecord(value) && typeof value.family === 'string' && typeof value.id === 'number';
}

function isEntry(value: unknown): value is OutboxEntry {
  return (
    isRecord(value) &&
    (value.ref === undefined || isRef(value.ref)) &&
    (value.links === undefined ||
      (isRecord(value.links) && Object.values(value.links).every(isRef))) &&
    typeof value.key === 'string' &&
    typeof value.kind === 'string' &&
    (value.method === 'POST' || value.method === 'PUT' || value.method === 'DELETE') &&
    typeof value.path === 'string' &&
    (value.body === null || isRecord(value.body)) &&
    typeof value.label === 'string'
  );
}

/**
 * An entry stored before writes could name records of any family: it named its order by
 * `orderRef`, "{order}" in the path and `order_id` in the body, and kept a new order as
 * `meta.order`.
 */
function upgradeEntry(value: unknown): unknown {
  if (!isRecord(value) || typeof value.orderRef !== 'number' || value.ref !== undefined) {
    return value;
  }
  const { orderRef, ...entry } = value;
  const ref: OutboxRef = { family: 'order', id: orderRef };
  entry.ref = ref;
  if (typeof entry.path === 'string') entry.path = entry.path.replace('{order}', '{id}');
  if (isRecord(entry.body) && 'order_id' in entry.body) entry.links = { order_id: ref };
  if (isRecord(entry.meta) && entry.meta.order !== undefined) {
    const { order, ...rest } = entry.meta;
    entry.meta = { ...rest, record: order };
  }
  return entry;
}

/** Reads a stored outbox, or null when the text is not one. */
export function parseOutboxState(value: unknown): OutboxState | null {
  if (!isRecord(value) || !Array.isArray(value.pending) || !Array.isArray(value.refused)) {
    return null;
  }
  const pending = value.pending.map(upgradeEntry);
  const refused = value.refused.map(upgradeEntry);
  if (!pending.every(isEntry) || !refused.every(isEntry)) return null;
  const idMap: Record<string, number> = {};
  if (isRecord(value.idMap)) {
    for (const [k, v] of Object.entries(value.idMap)) {
      // Keys without a family are order ids.
      if (typeof v === 'number') idMap[k.includes(':') ? k : `order:${k}`] = v;
    }
  }
  return {
    revision: typeof value.revision === 'number' ? value.revision : 0,
    pending,
    refused,
    idMap,
  };
}
