import { gstHalfOf } from '@/core/bill';
import { kDefaultClock, orderBusinessDate, type OutletClock } from '@/core/outlet-clock';
import type { Order, OrderDetail } from '@/data/orders/order-service';

export const kOrdersPageSize = 10;

export const kStatusFilters = [
  ['all', 'All Status'],
  ['pending', 'Placed / Pending'],
  ['cooking', 'In Kitchen'],
  ['served', 'Served'],
  ['completed', 'Completed'],
  ['cancelled', 'Cancelled'],
] as const;

export const kChannelFilters = [
  ['all', 'All Channels'],
  ['dine_in', 'Dine-In Tables'],
  ['takeaway', 'Takeaway Counter'],
  ['delivery', 'Home Delivery'],
] as const;

/** Statuses offered by the status control of an order. */
export const kOrderStatuses = [
  ['placed', 'Placed'],
  ['pending', 'Pending'],
  ['cooking', 'In Kitchen (Cooking)'],
  ['served', 'Served'],
  ['completed', 'Completed'],
  ['cancelled', 'Cancelled'],
] as const;

/** The statuses the control offers: the current one and those the back end allows next. */
export function statusChoices(
  current: string,
  next: readonly string[] | undefined,
): (readonly [string, string])[] {
  // Orders the back end never described (made or kept on this device) offer every status.
  if (!next) return [...kOrderStatuses];
  const allowed = new Set([current, ...next]);
  const known = kOrderStatuses.filter(([value]) => allowed.has(value));
  const unknown = [...allowed]
    .filter((v) => !kOrderStatuses.some(([value]) => value === v))
    .map((v) => [v, v.replace('_', ' ')] as const);
  return [...known, ...unknown];
}

export interface OrdersFilter {
  /** YYYY-MM-DD; empty keeps every date. */
  date: string;
  channel: string;
  search: string;
}

/** An order with its search fields lowercased once, so filtering a busy day stays cheap. */
export interface IndexedOrder {
  order: Order;
  number: string;
  name: string;
  phone: string;
  table: string;
  date: string;
}

/** Each order indexed, dated by the outlet's business day of the time it was taken. */
export function indexOrders(
  orders: readonly Order[],
  clock: OutletClock = kDefaultClock,
): IndexedOrder[] {
  return orders.map((order) => ({
    order,
    number: String(order.order_number ?? '').toLowerCase(),
    name: String(order.customer_name ?? '').toLowerCase(),
    phone: String(order.customer_phone ?? ''),
    table: String(order.table_number ?? '').toLowerCase(),
    date: orderBusinessDate(order, clock),
  }));
}

/** The orders of the date, channel and search, in list order. */
export function filterOrders(indexed: readonly IndexedOrder[], filter: OrdersFilter): Order[] {
  const needle = filter.search.trim() === '' ? '' : filter.search.toLowerCase();
  const out: Order[] = [];
  for (const row of indexed) {
    if (filter.date && row.date !== filter.date) continue;
    if (filter.channel !== 'all' && row.order.order_type !== filter.channel) continue;
    if (
      needle &&
      !row.number.includes(needle) &&
      !row.name.includes(needle) &&
      !row.phone.includes(needle) &&
      !row.table.includes(needle)
    ) {
      continue;
    }
    out.push(row.order);
  }
  return out;
}

export interface OrderFigures {
  count: number;
  revenue: number;
  active: number;
  average: number;
}

const kActiveStatuses = new Set(['pending', 'cooking', 'placed']);

/**
 * Figures over the filtered orders. A cancelled order counts as an order but never as revenue,
 * so the average is over the orders that were not cancelled.
 */
export function orderFigures(orders: readonly Order[]): OrderFigures {
  let revenue = 0;
  let active = 0;
  let sold = 0;
  for (const o of orders) {
    if (kActiveStatuses.has(o.status)) active += 1;
    if (o.status === 'cancelled') continue;
    revenue += Number(o.total_amount) || 0;
    sold += 1;
  }
  return { count: orders.length, revenue, active, average: sold === 0 ? 0 : revenue / sold };
}

/** "₹" and a whole-rupee amount. */
export function wholeRupees(x: number): string {
  return `₹${(Number.isFinite(x) ? x : 0).toFixed(0)}`;
}

export interface OrdersPage<T> {
  page: number;
  pages: number;
  rows: T[];
  footer: string;
}

/** One page of ten; a page past the end (the list shrank on reload) shows the last page. */
export function pageOf<T>(rows: readonly T[], requested: number): OrdersPage<T> {
  const pages = Math.max(1, Math.ceil(rows.length / kOrdersPageSize));
  const page = Math.min(Math.max(1, Math.floor(requested) || 1), pages);
  const start = (page - 1) * kOrdersPageSize;
  const end = Math.min(page * kOrdersPageSize, rows.length);
  return {
    page,
    pages,
    rows: rows.slice(start, end),
    footer: `Showing ${start + 1} to ${end} of ${rows.length} Orders`,
  };
}

/**
 * Paid when the back end says so; an order it never described (no payment status) counts as
 * paid once completed.
 */
export function isOrderPaid(
  detail: Pick<OrderDetail, 'payment_status'> | null,
  record: Pick<Order, 'status' | 'payment_status'> | null,
): boolean {
  if (detail?.payment_status === 'paid' || record?.payment_status === 'paid') return true;
  return record?.payment_status === undefined && record?.status === 'completed';
}

/** One GST half (CGST or SGST) of a tax total, as a plain number text ("36.38", "27.3"). */
export function gstHalfText(tax: number): string {
  return String(gstHalfOf(tax));
}

/** An order type for display: "dine_in" → "dine in". */
export function orderTypeText(type: string): string {
  return String(type ?? '').replace('_', ' ');
}
