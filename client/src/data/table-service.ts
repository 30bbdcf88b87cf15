import { apiClient } from '@/core/api-client';
import { cacheService } from '@/core/cache-service';
import { nonEmptyList, readThrough } from '@/core/read-through';
import type { DataApi, DataCache } from './deps';
import {
  clone,
  firstUsable,
  isMissing,
  isRecord,
  listFrom,
  numberOr,
  optionalNumber,
  textOr,
  toNumber,
  type Raw,
} from './normalize';
import { memoryOutbox, outbox as sharedOutbox, withOutboxNudge, type Outbox } from './outbox';
import { OutboxWriter } from './outbox-writer';

export interface DiningTable {
  id: number;
  table_number: string;
  capacity: number;
  area_id?: number;
  area_name: string;
  status: string;
  current_order_id?: number;
  guest_name?: string;
  occupied_time_min?: number;
  pos_x: number;
  pos_y: number;
  width: number;
  height: number;
  shape: string;
}

export interface Reservation {
  id: number;
  business_id: number;
  location_id: number;
  table_id?: number;
  customer_name: string;
  customer_phone: string;
  customer_email?: string;
  guest_count: number;
  reservation_time: string;
  special_requests?: string;
  status: string;
  created_at: string;
}

export interface WaitlistEntry {
  id: number;
  customer_name: string;
  customer_phone: string;
  party_size: number;
  estimated_wait_min: number;
  status: string;
  created_at: string;
}

const TABLES_KEY = 'dining_tables';
const RESERVATIONS_KEY = 'dining_reservations';
const WAITLIST_KEY = 'dining_waitlist';
const TABLES_TTL = 300;
const RESERVATIONS_TTL = 180;
const WAITLIST_TTL = 60;

function sampleFloor(): DiningTable[] {
  const main = 'Main Dining Hall';
  return [
    {
      id: 1,
      table_number: 'T-01',
      capacity: 4,
      area_name: main,
      status: 'occupied',
      current_order_id: 1001,
      guest_name: 'Aarav Mehta',
      occupied_time_min: 25,
      pos_x: 50,
      pos_y: 50,
      width: 100,
      height: 100,
      shape: 'rect',
    },
    {
      id: 2,
      table_number: 'T-02',
      capacity: 2,
      area_name: main,
      status: 'available',
      pos_x: 180,
      pos_y: 50,
      width: 80,
      height: 80,
      shape: 'circle',
    },
    {
      id: 3,
      table_number: 'T-03',
      capacity: 6,
      area_name: main,
      status: 'reserved',
      guest_name: 'Kavya Nair',
      pos_x: 300,
      pos_y: 50,
      width: 140,
      height: 100,
      shape: 'rect',
    },
    {
      id: 4,
      table_number: 'T-04',
      capacity: 4,
      area_name: main,
      status: 'available',
      pos_x: 50,
      pos_y: 180,
      width: 100,
      height: 100,
      shape: 'rect',
    },
    {
      id: 5,
      table_number: 'T-05',
      capacity: 8,
      area_name: 'VIP Lounge',
      status: 'available',
      pos_x: 50,
      pos_y: 50,
      width: 180,
      height: 120,
      shape: 'rect',
    },
    {
      id: 6,
      table_number: 'T-06',
      capacity: 4,
      area_name: 'Outdoor Patio',
      status: 'available',
      pos_x: 50,
      pos_y: 50,
      width: 100,
      height: 100,
      shape: 'circle',
    },
  ];
}

/** The back end says "vacant" where the client says "available". */
function toServerTableStatus(status: unknown): unknown {
  return status === 'available' ? 'vacant' : status;
}

function present(value: unknown): boolean {
  return value !== undefined && value !== null && value !== '';
}

export function normalizeTable(raw: unknown): DiningTable {
  const t: Raw = isRecord(raw) ? raw : {};
  const id = toNumber(t.id);
  let status: string;
  if (isMissing(t.status)) status = t.is_occupied === true ? 'occupied' : 'available';
  else status = t.status === 'vacant' ? 'available' : String(t.status);
  const table: DiningTable = {
    id,
    table_number: textOr(`T-${id}`, t.table_number, t.name),
    capacity: numberOr(4, t.capacity),
    area_name: textOr('Main Dining Hall', t.area_name, t.section),
    status,
    pos_x: present(t.pos_x) ? toNumber(t.pos_x) : 50,
    pos_y: present(t.pos_y) ? toNumber(t.pos_y) : 50,
    width: present(t.width) ? toNumber(t.width) : 100,
    height: present(t.height) ? toNumber(t.height) : 100,
    shape: textOr('rect', t.shape),
  };
  const areaId = optionalNumber(t.area_id);
  if (areaId !== undefined) table.area_id = areaId;
  const orderId = optionalNumber(t.current_order_id);
  if (orderId !== undefined) table.current_order_id = orderId;
  const minutes = optionalNumber(t.occupied_time_min);
  if (minutes !== undefined) table.occupied_time_min = minutes;
  const guest = firstUsable(t.guest_name, t.customer_name);
  if (guest !== undefined) table.guest_name = String(guest);
  return table;
}

function normalizeReservation(raw: unknown): Reservation {
  const r: Raw = isRecord(raw) ? raw : {};
  const reservation: Reservation = {
    id: toNumber(r.id),
    business_id: toNumber(r.business_id),
    location_id: toNumber(r.location_id),
    customer_name: r.customer_name as string,
    customer_phone: r.customer_phone as string,
    guest_count: numberOr(2, r.guest_count),
    reservation_time: r.reservation_time as string,
    status: textOr('confirmed', r.status),
    created_at: r.created_at as string,
  };
  const tableId = optionalNumber(r.table_id);
  if (tableId !== undefined) reservation.table_id = tableId;
  if (!isMissing(r.customer_email)) reservation.customer_email = String(r.customer_email);
  if (!isMissing(r.special_requests)) reservation.special_requests = String(r.special_requests);
  return reservation;
}

function normalizeWaitlistEntry(raw: unknown): WaitlistEntry {
  const w: Raw = isRecord(raw) ? raw : {};
  return {
    id: toNumber(w.id),
    customer_name: w.customer_name as string,
    customer_phone: w.customer_phone as string,
    party_size: numberOr(2, w.party_size),
    estimated_wait_min: numberOr(15, w.estimated_wait_min),
    status: textOr('waiting', w.status),
    created_at: w.created_at as string,
  };
}

/**
 * Dining tables, reservations and the waitlist of the selected outlet. Writes go through the
 * outbox; tables, reservations and waitlist entries created while the back end could not take
 * them stay listed until it has.
 */
export class TableService {
  private localTables: DiningTable[] = sampleFloor();
  private localReservations: Reservation[] = [];
  private readonly tables: OutboxWriter<DiningTable>;
  private readonly reservations: OutboxWriter<Reservation>;
  private readonly waitlist: OutboxWriter<WaitlistEntry>;

  constructor(
    private readonly api: DataApi = apiClient,
    private readonly cache: DataCache = cacheService,
    outbox: Outbox = memoryOutbox(api),
  ) {
    const accepted = { accepted: () => void this.invalidate(true) };
    this.tables = new OutboxWriter<DiningTable>(outbox, 'table', accepted);
    this.reservations = new OutboxWriter<Reservation>(outbox, 'reservation', accepted);
    this.waitlist = new OutboxWriter<WaitlistEntry>(outbox, 'waitlist', accepted);
  }

  async getTables(forceRefresh = false): Promise<DiningTable[]> {
    await this.tables.restored;
    const read = await readThrough(this.api, this.cache, {
      key: TABLES_KEY,
      ttlSeconds: TABLES_TTL,
      force: forceRefresh,
      path: '/v2/tables',
      fromCache: (cached) => nonEmptyList<DiningTable>(cached),
      map: (data) => nonEmptyList<unknown>(listFrom(data, 'tables'))?.map(normalizeTable),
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
      fromCache: (cached) => nonEmptyList<Reservation>(cached),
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
      fromCache: (cached) => nonEmptyList<WaitlistEntry>(cached),
      map: (data) => listFrom(data, 'waitlist').map(normalizeWaitlistEntry),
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
  cacheService,
  sharedOutbox,
);
