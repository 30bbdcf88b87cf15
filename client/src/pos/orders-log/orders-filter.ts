import { gstHalfOf } from '@/core/bill';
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

/** The UTC calendar date of a moment, as YYYY-MM-DD. */
export function utcDate(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}

/** The UTC date an order was created on: the first ten characters of its ISO time. */
export function orderUtcDate(order: Pick<Order, 'created_at'>): string {
  return String(order.created_at ?? '').slice(0, 10);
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

export function indexOrders(orders: readonly Order[]): IndexedOrder[] {
  return orders.map((order) => ({
    order,
    number: String(order.order_number ?? '').toLowerCase(),
    name: String(order.customer_name ?? '').toLowerCase(),
    phone: String(order.customer_phone ?? ''),
    table: String(order.table_number ?? '').toLowerCase(),
    date: orderUtcDate(order),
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

/** Figures over every filtered order; revenue counts every status. */
export function orderFigures(orders: readonly Order[]): OrderFigures {
  let revenue = 0;
  let active = 0;
  for (const o of orders) {
    revenue += Number(o.total_amount) || 0;
    if (kActiveStatuses.has(o.status)) active += 1;
  }
  const count = orders.length;
  return { count, revenue, active, average: count === 0 ? 0 : revenue / count };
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

/** Paid when the detail says so or the list already shows the order completed. */
export function isOrderPaid(
  detail: Pick<OrderDetail, 'payment_status'> | null,
  record: Pick<Order, 'status'> | null,
): boolean {
  return detail?.payment_status === 'paid' || record?.status === 'completed';
}

/** One GST half (CGST or SGST) of a tax total, as a plain number text ("36.38", "27.3"). */
export function gstHalfText(tax: number): string {
  return String(gstHalfOf(tax));
}

/** An order type for display: "dine_in" → "dine in". */
export function orderTypeText(type: string): string {
  return String(type ?? '').replace('_', ' ');
}
