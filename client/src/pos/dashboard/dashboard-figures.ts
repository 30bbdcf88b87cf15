import type { Order } from '@/data/orders/order-service';
import type { DiningTable } from '@/data/tables/table-service';
import {
  kDefaultClock,
  orderBusinessDate,
  todayBusinessDate,
  type OutletClock,
} from '@/core/outlet-clock';

export interface Occupancy {
  occupied: number;
  total: number;
  percent: number;
  /** "17% (1/6)" */
  text: string;
}

/** Occupied (or billed) tables as a whole percentage, halves rounded up; no tables gives 0%. */
export function tableOccupancy(tables: readonly Pick<DiningTable, 'status'>[]): Occupancy {
  const total = tables.length;
  const occupied = tables.filter((t) => t.status === 'occupied' || t.status === 'billed').length;
  const percent = Math.round((occupied * 100) / (total || 1));
  return { occupied, total, percent, text: `${percent}% (${occupied}/${total})` };
}

export interface DashboardFigures {
  active: number;
  todaySales: number;
  todayOrders: number;
  occupancy: Occupancy;
}

const isKitchenOrder = (o: Order) => o.status === 'pending' || o.status === 'cooking';

/** Orders still waiting on the kitchen, in list order. */
export function kitchenOrders(orders: readonly Order[]): Order[] {
  return orders.filter(isKitchenOrder);
}

/**
 * The dashboard's figures. The order list holds every day the back end returns, so the two
 * "today" figures count only the orders of the outlet's business day `today`, as the Orders
 * Log's default date filter does; sales count completed orders only.
 */
export function dashboardFigures(
  orders: readonly Order[],
  tables: readonly Pick<DiningTable, 'status'>[],
  today?: string,
  clock: OutletClock = kDefaultClock,
): DashboardFigures {
  const day = today ?? todayBusinessDate(clock);
  let todaySales = 0;
  let todayOrders = 0;
  for (const o of orders) {
    if (orderBusinessDate(o, clock) !== day) continue;
    todayOrders += 1;
    if (o.status === 'completed') todaySales += Number(o.total_amount) || 0;
  }
  return {
    active: orders.filter(isKitchenOrder).length,
    todaySales,
    todayOrders,
    occupancy: tableOccupancy(tables),
  };
}

/** "dine_in" → "Dine in"; "takeaway" → "Takeaway". */
export function kitchenTypeText(type: string): string {
  const text = String(type ?? '').replace('_', ' ');
  return text.charAt(0).toUpperCase() + text.slice(1);
}
