import type { DiningTable, Reservation, WaitlistEntry } from '@/data/tables/table-service';

export type FloorView = 'floor' | 'reservations' | 'waitlist';

export const FLOOR_PAGE_SIZE = 10;

export const STATUS_FILTERS = ['all', 'available', 'occupied', 'reserved'] as const;

/** Stored for a booking made without a phone number. */
export const PLACEHOLDER_PHONE = '+91 90000 00000';

/** The view a sub-page value opens; anything unknown (among it "floor_map") is the floor. */
export function viewFromPage(pageId: string | undefined): FloorView {
  return pageId === 'reservations' || pageId === 'waitlist' ? pageId : 'floor';
}

/** Tables with the status (unless "all") whose number, area or guest contains the search. */
export function filterTables(tables: DiningTable[], status: string, search: string): DiningTable[] {
  const text = search.trim().toLowerCase();
  return tables.filter((t) => {
    if (status !== 'all' && t.status !== status) return false;
    if (!text) return true;
    return [t.table_number, t.area_name, t.guest_name].some((field) =>
      (field ?? '').toLowerCase().includes(text),
    );
  });
}

export interface PageSlice<T> {
  rows: T[];
  page: number;
  pages: number;
  /** 1-based position of the first and last row shown; both 0 when there are none. */
  first: number;
  last: number;
  total: number;
}

/** One page of a list; a page past the end shows the last page. */
export function slicePage<T>(list: T[], page: number, size = FLOOR_PAGE_SIZE): PageSlice<T> {
  const pages = Math.max(1, Math.ceil(list.length / size));
  const current = Math.min(Math.max(1, page), pages);
  const start = (current - 1) * size;
  const rows = list.slice(start, start + size);
  return {
    rows,
    page: current,
    pages,
    first: rows.length ? start + 1 : 0,
    last: start + rows.length,
    total: list.length,
  };
}

/** A whole number of guests of at least one; 2 for anything else (blank, 0, "abc", -3). */
export function parseGuestCount(text: string): number {
  const n = parseInt(text, 10);
  return Number.isFinite(n) && n >= 1 ? n : 2;
}

/** A reservation as the page lists it. */
export interface ReservationRow {
  id: number;
  customer_name: string;
  customer_phone: string;
  guest_count: number;
  reservation_time: string;
  table_number: string;
  status: string;
}

/** The row of a back-end reservation: its table's number comes from the outlet's tables. */
export function toReservationRow(r: Reservation, tables: DiningTable[]): ReservationRow {
  const table = r.table_id === undefined ? undefined : tables.find((t) => t.id === r.table_id);
  const own = (r as Reservation & { table_number?: unknown }).table_number;
  return {
    id: r.id,
    customer_name: r.customer_name ?? '',
    customer_phone: r.customer_phone ?? '',
    guest_count: r.guest_count,
    reservation_time: r.reservation_time ?? '',
    table_number: table?.table_number ?? (typeof own === 'string' ? own : ''),
    status: r.status,
  };
}

export function sampleReservations(): ReservationRow[] {
  return [
    {
      id: 301,
      customer_name: 'Rohan Malhotra',
      customer_phone: '+91 98200 11223',
      guest_count: 4,
      reservation_time: '2026-08-13T20:00:00Z',
      table_number: 'T-04',
      status: 'confirmed',
    },
    {
      id: 302,
      customer_name: 'Ananya Iyer',
      customer_phone: '+91 99870 44556',
      guest_count: 6,
      reservation_time: '2026-08-13T21:00:00Z',
      table_number: 'T-08',
      status: 'confirmed',
    },
  ];
}

export function sampleWaitlist(): WaitlistEntry[] {
  return [
    {
      id: 401,
      customer_name: 'Vikram Singh',
      customer_phone: '+91 98111 22334',
      party_size: 2,
      estimated_wait_min: 15,
      status: 'waiting',
      created_at: '2026-08-13T23:15:00Z',
    },
    {
      id: 402,
      customer_name: 'Sneha Kapoor',
      customer_phone: '+91 97654 32109',
      party_size: 5,
      estimated_wait_min: 25,
      status: 'waiting',
      created_at: '2026-08-13T23:25:00Z',
    },
  ];
}

/** "Table T-01 (Main Dining Hall - 4 Seats)" */
export function tableChoiceLabel(t: DiningTable): string {
  return `Table ${t.table_number} (${t.area_name} - ${t.capacity} Seats)`;
}

/**
 * The ISO time of a booking: the date-time field (local time, as the browser gives it) when
 * filled, else the moment of saving. Undefined when the field holds no valid moment.
 */
export function bookingTime(field: string, now = new Date()): string | undefined {
  if (!field.trim()) return now.toISOString();
  const when = new Date(field);
  return Number.isNaN(when.getTime()) ? undefined : when.toISOString();
}
