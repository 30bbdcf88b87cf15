import {
  firstUsable,
  isMissing,
  isRecord,
  numberOr,
  optionalNumber,
  textOr,
  toNumber,
  type Raw,
} from '../normalize';
import type { DiningTable, Reservation, WaitlistEntry } from './table-types';

/** The back end's tables, reservations and waitlist entries as the client's records. */

/** The back end says "vacant" where the client says "available". */
export function toServerTableStatus(status: unknown): unknown {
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

export function normalizeReservation(raw: unknown): Reservation {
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

export function normalizeWaitlistEntry(raw: unknown): WaitlistEntry {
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
