import { apiClient } from '@/core/api-client';
import { ScopedValue } from '@/core/data-scope';
import { anyList, readThrough } from '@/core/read-through';
import { tenantCache } from '@/core/scoped-cache';
import type { DataApi, DataCache } from '../deps';
import { clone, isRecord, listAnswer, listFrom, textOr, type Raw } from '../normalize';
import {
  memoryOutbox,
  outbox as sharedOutbox,
  withOutboxNudge,
  type Outbox,
} from '../outbox/outbox';
import { OutboxWriter } from '../outbox/outbox-writer';
import {
  normalizeReservation,
  normalizeTable,
  normalizeWaitlistEntry,
  toServerTableStatus,
} from './table-mapping';
import { sampleFloor } from './table-samples';
import type { DiningTable, Reservation, WaitlistEntry } from './table-types';

export type * from './table-types';
export { normalizeTable } from './table-mapping';

const TABLES_KEY = 'dining_tables';
const RESERVATIONS_KEY = 'dining_reservations';
const WAITLIST_KEY = 'dining_waitlist';
const TABLES_TTL = 300;
const RESERVATIONS_TTL = 180;
const WAITLIST_TTL = 60;

/**
 * Dining tables, reservations and the waitlist of the selected outlet. Writes go through the
 * outbox; tables, reservations and waitlist entries created while the back end could not take
 * them stay listed until it has.
 */
export class TableService {
  /** The outlet's floor and bookings as last read (the sample floor in the demo). */
  private readonly scopedTables = new ScopedValue<DiningTable[]>((demo) =>
    demo ? sampleFloor() : [],
  );
  private readonly scopedReservations = new ScopedValue<Reservation[]>(() => []);
  private readonly tables: OutboxWriter<DiningTable>;
  private readonly reservations: OutboxWriter<Reservation>;
  private readonly waitlist: OutboxWriter<WaitlistEntry>;

  constructor(
    private readonly api: DataApi = apiClient,
    private readonly cache: DataCache = tenantCache,
    outbox: Outbox = memoryOutbox(api),
  ) {
    const accepted = { accepted: () => void this.invalidate(true) };
    this.tables = new OutboxWriter<DiningTable>(outbox, 'table', accepted);
    this.reservations = new OutboxWriter<Reservation>(outbox, 'reservation', accepted);
    this.waitlist = new OutboxWriter<WaitlistEntry>(outbox, 'waitlist', accepted);
  }

  private get localTables(): DiningTable[] {
    return this.scopedTables.get();
  }

  private set localTables(tables: DiningTable[]) {
    this.scopedTables.set(tables);
  }

  private get localReservations(): Reservation[] {
    return this.scopedReservations.get();
  }

  private set localReservations(reservations: Reservation[]) {
    this.scopedReservations.set(reservations);
  }

  async getTables(forceRefresh = false): Promise<DiningTable[]> {
    await this.tables.restored;
    const read = await readThrough(this.api, this.cache, {
      key: TABLES_KEY,
      ttlSeconds: TABLES_TTL,
      force: forceRefresh,
      path: '/v2/tables',
      fromCache: (cached) => anyList<DiningTable>(cached),
      map: (data) => listAnswer(data, 'tables')?.map(normalizeTable),
      fallback: () => this.localTables,
      failure: 'Failed to fetch dining tables from API, using fallback:',
    });
    this.localTables = this.tables.withUnsynced(read.value, 'end');
    return this.localTables;
  }

  async createTable(fields: Partial<DiningTable> = {}): Promise<DiningTable> {
    await this.tables.restored;
    const label = fields.table_number || `T-${this.localTables.length + 1}`;
    const geometry = {
      pos_x: fields.pos_x ?? 50,
      pos_y: fields.pos_y ?? 50,
      width: fields.width ?? 100,
      height: fields.height ?? 100,
      shape: fields.shape || 'rect',
    };
    const table: DiningTable = {
      id: this.tables.localId(),
      table_number: label,
      capacity: fields.capacity || 4,
      area_name: fields.area_name || 'Main Dining Hall',
      status: 'available',
      ...geometry,
    };
    if (fields.area_id) table.area_id = fields.area_id;
    this.localTables.push(table);
    await this.invalidate();
    await this.tables.write({
      kind: 'create_table',
      method: 'POST',
      path: '/v2/tables',
      body: {
        table_number: label,
        area_id: fields.area_id || 1,
        capacity: table.capacity,
        ...geometry,
      },
      id: table.id,
      record: table,
      creates: true,
      label: `New table ${label}`,
    });
    return table;
  }

  /** Fails with "Table not found" when no local table has the id (after the request is sent). */
  async updateTable(id: number, changes: Partial<DiningTable>): Promise<DiningTable> {
    await this.tables.restored;
    const body: Raw = {};
    for (const key of ['table_number', 'capacity', 'area_id'] as const) {
      if (changes[key] !== undefined) body[key] = changes[key];
    }
    if (changes.status !== undefined) body.status = toServerTableStatus(changes.status);
    const table = await this.tables.update(this.localTables, id, changes, {
      kind: 'update_table',
      path: '/v2/tables/{id}',
      body,
      label: (t) => `Changes to table ${t?.table_number ?? id}`,
    });
    if (!table) throw new Error('Table not found');
    await this.invalidate();
    return table;
  }

  async deleteTable(id: number): Promise<boolean> {
    await this.tables.restored;
    const table = await this.tables.remove(this.localTables, id, {
      kind: 'delete_table',
      path: '/v2/tables/{id}',
      label: (t) => `Remove table ${t?.table_number ?? id}`,
    });
    this.localTables = this.localTables.filter((t) => t !== table);
    await this.invalidate();
    return table !== undefined;
  }

  async getReservations(forceRefresh = false): Promise<Reservation[]> {
    await this.reservations.restored;
    const read = await readThrough(this.api, this.cache, {
      key: RESERVATIONS_KEY,
      ttlSeconds: RESERVATIONS_TTL,
      force: forceRefresh,
      path: '/v2/reservations',
      fromCache: (cached) => anyList<Reservation>(cached),
      // An empty list from the back end is an answer: there are no reservations.
      map: (data) =>
        Array.isArray(data) || (isRecord(data) && Array.isArray(data.reservations))
          ? listFrom(data, 'reservations').map(normalizeReservation)
          : undefined,
      fallback: () => this.localReservations,
      failure: 'Failed to fetch reservations from API, using fallback:',
    });
    if (read.source === 'cache') {
      this.localReservations = read.value;
      return this.reservations.withUnsynced(read.value, 'front');
    }
    this.localReservations = this.reservations.withUnsynced(read.value, 'front');
    return this.localReservations;
  }

  async createReservation(fields: Partial<Reservation> = {}): Promise<Reservation> {
    await this.reservations.restored;
    const now = new Date().toISOString();
    const guestCount = fields.guest_count || 2;
    const reservation: Reservation = {
      ...clone(fields),
      id: this.reservations.localId(),
      business_id: fields.business_id ?? 1,
      location_id: fields.location_id ?? 1,
      customer_name: fields.customer_name || 'Guest',
      customer_phone: fields.customer_phone || '',
      guest_count: guestCount,
      reservation_time: fields.reservation_time || now,
      status: 'confirmed',
      created_at: now,
    };
    this.localReservations = [reservation, ...this.localReservations];
    await this.invalidate();
    await this.reservations.write({
      kind: 'create_reservation',
      method: 'POST',
      path: '/v2/reservations',
      body: {
        customer_name: fields.customer_name,
        customer_phone: fields.customer_phone,
        guest_count: guestCount,
        reservation_time: fields.reservation_time,
        table_id: fields.table_id,
      },
      id: reservation.id,
      record: reservation,
      creates: true,
      links: fields.table_id ? { table_id: this.tables.ref(fields.table_id) } : undefined,
      label: `Reservation for ${reservation.customer_name} (${guestCount})`,
    });
    return reservation;
  }

  /** The back end's waitlist with the entries it has not taken yet in front; those alone when it cannot be read. */
  async getWaitlist(forceRefresh = false): Promise<WaitlistEntry[]> {
    await this.waitlist.restored;
    const read = await readThrough(this.api, this.cache, {
      key: WAITLIST_KEY,
      ttlSeconds: WAITLIST_TTL,
      force: forceRefresh,
      path: '/v2/waitlist',
      fromCache: (cached) => anyList<WaitlistEntry>(cached),
      map: (data) => listAnswer(data, 'waitlist')?.map(normalizeWaitlistEntry),
      fallback: () => [],
      failure: 'Failed to fetch waitlist from API:',
    });
    return this.waitlist.withUnsynced(read.value, 'front');
  }

  /**
   * Sends the entry as given. True when the back end accepted it or it waits in the outbox to
   * be sent (listed meanwhile); false when the back end refused it.
   */
  async addToWaitlist(entry: Record<string, unknown>): Promise<boolean> {
    await this.waitlist.restored;
    const record: WaitlistEntry = {
      ...normalizeWaitlistEntry(entry),
      id: this.waitlist.localId(),
      created_at: textOr(new Date().toISOString(), entry.created_at),
    };
    const outcome = await this.waitlist.write({
      kind: 'add_to_waitlist',
      method: 'POST',
      path: '/v2/waitlist',
      body: entry,
      id: record.id,
      record,
      creates: true,
      label: `Waitlist: ${textOr('Guest', entry.customer_name)} (${record.party_size})`,
    });
    await this.invalidate(true);
    return outcome.state !== 'refused';
  }

  /** True when the back end accepted the change or it waits in the outbox; false when refused. */
  async updateWaitlistStatus(id: number, status: string): Promise<boolean> {
    await this.waitlist.restored;
    const local = this.waitlist.records().find((e) => e.id === id);
    if (local) local.status = status;
    const outcome = await this.waitlist.write({
      kind: 'waitlist_status',
      method: 'PUT',
      path: '/v2/waitlist/{id}/status',
      body: { status },
      id,
      record: local,
      label: `Waitlist entry ${local?.customer_name ?? id} → ${status}`,
    });
    await this.invalidate(true);
    return outcome.state !== 'refused';
  }

  private async invalidate(waitlist = false): Promise<void> {
    await this.cache.invalidate('dining_*');
    await this.cache.invalidate(TABLES_KEY);
    await this.cache.invalidate(RESERVATIONS_KEY);
    if (waitlist) await this.cache.invalidate(WAITLIST_KEY);
  }
}

export const tableService = new TableService(
  withOutboxNudge(apiClient, sharedOutbox),
  tenantCache,
  sharedOutbox,
);
