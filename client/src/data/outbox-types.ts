import type { DataApi } from './deps';
import { isRecord } from './normalize';

export type OutboxMethod = 'POST' | 'PUT' | 'DELETE';

export interface OutboxRefusal {
  status: number;
  message: string;
  at: string;
}

export interface OutboxEntry {
  /** Idempotency key of the write; also the entry's identity. */
  key: string;
  /** What the write does, for the owning service ("create_order", "payment", ...). */
  kind: string;
  method: OutboxMethod;
  /** Request path; "{order}" stands for the order's id as the back end knows it. */
  path: string;
  body: Record<string, unknown> | null;
  /** The order the write concerns (a local id until the back end has issued one). */
  orderRef?: number;
  /** When set, the id in the accepted answer replaces `orderRef` in every later write. */
  adoptsId?: boolean;
  /** Text shown to the user in the list of unsynced or refused writes. */
  label: string;
  /** Owning service's own record of the write (snapshots shown while it is unsynced). */
  meta?: Record<string, unknown>;
  /** Tenant headers at the time of the write, so a later send cannot go to another outlet. */
  headers?: Record<string, string>;
  createdAt: string;
  attempts: number;
  refused?: OutboxRefusal;
}

export interface OutboxState {
  /** Grows with every save; the newest copy wins when several stores hold one. */
  revision: number;
  pending: OutboxEntry[];
  refused: OutboxEntry[];
  /** Local order id → server order id, for writes queued behind the create. */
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

export type OutboxApi = DataApi & { getHeaders?: () => Record<string, string> };

export type NewOutboxEntry = Omit<OutboxEntry, 'key' | 'createdAt' | 'attempts' | 'refused'>;

export function emptyOutboxState(): OutboxState {
  return { revision: 0, pending: [], refused: [], idMap: {} };
}

function isEntry(value: unknown): value is OutboxEntry {
  return (
    isRecord(value) &&
    typeof value.key === 'string' &&
    typeof value.kind === 'string' &&
    (value.method === 'POST' || value.method === 'PUT' || value.method === 'DELETE') &&
    typeof value.path === 'string' &&
    (value.body === null || isRecord(value.body)) &&
    typeof value.label === 'string'
  );
}

/** Reads a stored outbox, or null when the text is not one. */
export function parseOutboxState(value: unknown): OutboxState | null {
  if (!isRecord(value) || !Array.isArray(value.pending) || !Array.isArray(value.refused)) {
    return null;
  }
  if (!value.pending.every(isEntry) || !value.refused.every(isEntry)) return null;
  const idMap: Record<string, number> = {};
  if (isRecord(value.idMap)) {
    for (const [k, v] of Object.entries(value.idMap)) if (typeof v === 'number') idMap[k] = v;
  }
  return {
    revision: typeof value.revision === 'number' ? value.revision : 0,
    pending: value.pending,
    refused: value.refused,
    idMap,
  };
}
