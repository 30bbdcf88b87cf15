import { clone } from '../normalize';
import { entryScope, type Outbox } from './outbox';
import type { OutboxEntry, OutboxMethod, OutboxOutcome, OutboxRef } from './outbox-types';

/** One write of a data service, about one record of the writer's family. */
export interface RecordWrite<T> {
  kind: string;
  method: OutboxMethod;
  /** Request path; "{id}" stands for the record's id as the back end knows it. */
  path: string;
  body?: Record<string, unknown> | null;
  /** Id of the record written (local or issued); absent when the write names no record. */
  id?: number;
  /** The record as it stands locally after the change; kept while the record is unsynced. */
  record?: T;
  /** The write creates `record`: it is listed as unsynced until the back end issues its id. */
  creates?: boolean;
  /** Body fields that name other records, sent with their ids as the back end knows them. */
  links?: Record<string, OutboxRef>;
  label: string;
  /** The service's own record of a write that creates nothing (a create keeps `record`). */
  meta?: Record<string, unknown>;
}

/** A write about the record of a list that has a given id, labelled after that record. */
export interface ListWrite<T> {
  kind: string;
  path: string;
  label(record: T | undefined): string;
}

export interface WriterHooks<T> {
  /** A create was accepted; the record already carries the issued id when there was one. */
  accepted?(record: T, localId: number, data: unknown): void;
  /** A create was refused on its merits (also called for refused creates restored at start). */
  refused?(record: T): void;
}

type RecordMeta<T> = { record?: T };

/**
 * The one way the data services write to the back end: every write goes through the outbox
 * (stored before it is sent, resent in order until accepted or refused), and every record a
 * write creates stays listed, across fetches and restarts, until the back end has issued its
 * id, which the local record then takes.
 */
export class OutboxWriter<T extends { id: number }> {
  /** Records created on this device that the back end has not accepted yet, by local id. */
  private readonly unsynced = new Map<number, T>();
  /** The scope (business and outlet) each unsynced record was made in. */
  private readonly scopes = new Map<number, string>();
  private lastLocalId = 0;
  /** Resolves once the records of creates still queued from earlier runs are restored. */
  readonly restored: Promise<void>;

  constructor(
    private readonly outbox: Outbox,
    readonly family: string,
    private readonly hooks: WriterHooks<T> = {},
  ) {
    outbox.onAccepted((entry, data, serverId) => this.accepted(entry, data, serverId));
    outbox.onRefused((entry) => {
      const record = this.createdBy(entry);
      if (record) hooks.refused?.(record);
    });
    this.restored = outbox.ready.then(() => this.restore());
  }

  /** A new local id from the clock, never equal to an earlier one of this writer. */
  localId(): number {
    this.lastLocalId = Math.max(Date.now(), this.lastLocalId + 1);
    return this.lastLocalId;
  }

  ref(id: number): OutboxRef {
    return { family: this.family, id };
  }

  /** The id the back end knows the record by (the issued id of an accepted local record). */
  resolve(id: number): number {
    return this.outbox.resolveId(this.ref(id));
  }

  /** The record in `list` with the id, also by the local id of a record the back end took. */
  find(list: readonly T[], id: number): T | undefined {
    const serverId = this.resolve(id);
    return list.find((r) => r.id === id || r.id === serverId);
  }

  /**
   * Merges `changes` into the record with the id in `list` and sends the change (a PUT). The
   * write is sent even when no local record has the id; the result is then undefined.
   */
  async update(
    list: readonly T[],
    id: number,
    changes: Partial<T>,
    write: ListWrite<T> & Pick<RecordWrite<T>, 'body' | 'links'>,
  ): Promise<T | undefined> {
    const record = this.find(list, id);
    if (record) Object.assign(record, changes, { id: record.id });
    await this.write({
      ...write,
      method: 'PUT',
      id: record?.id ?? id,
      record,
      label: write.label(record),
    });
    return record;
  }

  /** Sends the removal of the record with the id; returns the local record, if there is one. */
  async remove(list: readonly T[], id: number, write: ListWrite<T>): Promise<T | undefined> {
    const record = this.find(list, id);
    await this.write({
      ...write,
      method: 'DELETE',
      id: record?.id ?? id,
      label: write.label(record),
    });
    return record;
  }

  /** The unsynced records, oldest first. */
  records(): T[] {
    return [...this.unsynced.values()];
  }

  /**
   * The list with every unsynced record of the current outlet it lacks added, newest first in
   * front or at the end. Records made at another outlet (or in the demo) are left out.
   */
  withUnsynced(list: T[], where: 'front' | 'end'): T[] {
    const ids = new Set(list.map((r) => r.id));
    const scope = this.outbox.scope();
    const missing = [...this.unsynced.entries()]
      .filter(([id, r]) => !ids.has(r.id) && (this.scopes.get(id) ?? scope) === scope)
      .map(([, r]) => r);
    return where === 'front' ? [...missing.reverse(), ...list] : [...list, ...missing];
  }

  /** Queues the write and sends the queue up to it; see `Outbox.write` for the outcome. */
  async write(w: RecordWrite<T>): Promise<OutboxOutcome> {
    await this.restored;
    const ref = w.id === undefined ? undefined : this.ref(w.id);
    let meta: Record<string, unknown> | undefined = w.meta;
    if (w.creates && w.id !== undefined && w.record) {
      this.unsynced.set(w.id, w.record);
      this.scopes.set(w.id, this.outbox.scope());
      meta = { record: clone(w.record) };
    } else if (w.id !== undefined && this.unsynced.has(w.id)) {
      // The create is still queued: keep its stored record in step, so a restart shows the
      // record as edited (or drops it when deleted, see `restore`).
      if (w.method === 'DELETE') this.unsynced.delete(w.id);
      else if (w.record) await this.refreshCreate(w.id, w.record);
    }
    return this.outbox.write({
      kind: w.kind,
      method: w.method,
      path: w.path,
      body: w.body ?? null,
      ref,
      adoptsId: w.creates || undefined,
      links: w.links,
      label: w.label,
      meta,
    });
  }

  private async refreshCreate(id: number, record: T): Promise<void> {
    const create = [...this.outbox.pending, ...this.outbox.refused].find(
      (e) => e.adoptsId && e.ref?.family === this.family && e.ref.id === id,
    );
    if (create) await this.outbox.updateMeta(create.key, { record: clone(record) });
  }

  private createdBy(entry: OutboxEntry): T | undefined {
    if (!entry.adoptsId || entry.ref?.family !== this.family) return undefined;
    return this.unsynced.get(entry.ref.id);
  }

  private restore(): void {
    for (const entry of [...this.outbox.pending, ...this.outbox.refused]) {
      if (entry.ref?.family !== this.family) continue;
      const { id } = entry.ref;
      const record = (entry.meta as RecordMeta<T> | undefined)?.record;
      if (entry.adoptsId && record && !this.unsynced.has(id)) {
        this.unsynced.set(id, clone(record));
        this.scopes.set(id, entryScope(entry));
        this.lastLocalId = Math.max(this.lastLocalId, id);
        if (entry.refused) this.hooks.refused?.(this.unsynced.get(id)!);
      } else if (entry.method === 'DELETE') {
        this.unsynced.delete(id);
      }
    }
  }

  private accepted(entry: OutboxEntry, data: unknown, serverId?: number): void {
    const record = this.createdBy(entry);
    if (!record || !entry.ref) return;
    this.unsynced.delete(entry.ref.id);
    if (serverId !== undefined) record.id = serverId;
    this.hooks.accepted?.(record, entry.ref.id, data);
  }
}
