import { businessDate, type OutletClock } from '@/core/outlet-clock';
import { roundMoney } from '@/core/money';
import type { InventoryItem, StockMovement, Store } from '@/data/inventory/inventory-service';

export type InventoryView = 'stock' | 'movements' | 'transfers' | 'po' | 'wastage' | 'variance';

const VIEWS: Record<string, InventoryView> = {
  inventory_stock: 'stock',
  inventory_items: 'stock',
  inventory_movements: 'movements',
  inventory_transfers: 'transfers',
  inventory_po: 'po',
  inventory_wastage: 'wastage',
  inventory_variance: 'variance',
};

export function viewFromPage(pageId: string): InventoryView {
  return VIEWS[pageId] ?? 'stock';
}

export const isLow = (item: InventoryItem) =>
  item.status === 'low_stock' || item.current_stock <= item.min_stock_level;

export interface StockFigures {
  total: number;
  low: number;
  valuation: number;
  stores: number;
}

/** The four cards above the directory. */
export function stockFigures(
  items: readonly InventoryItem[],
  stores: readonly Store[],
): StockFigures {
  return {
    total: items.length,
    low: items.filter(isLow).length,
    valuation: roundMoney(items.reduce((sum, i) => sum + i.current_stock * i.cost_per_unit, 0)),
    stores: stores.length,
  };
}

/** Items whose name or SKU holds the text, ignoring case. */
export function searchItems(items: readonly InventoryItem[], text: string): InventoryItem[] {
  const needle = text.trim().toLowerCase();
  if (!needle) return [...items];
  return items.filter(
    (i) => i.name.toLowerCase().includes(needle) || i.sku.toLowerCase().includes(needle),
  );
}

/** A quantity as shown: up to three decimals, no trailing zeros ("12.75", "100"). */
export function quantityText(quantity: number): string {
  return String(Math.round(quantity * 1000) / 1000);
}

/** How the ledger names a movement's kind. */
export const KIND_LABELS: Record<string, string> = {
  purchase: 'Purchase',
  sale: 'Sale',
  sale_return: 'Sale Return',
  transfer_out: 'Transfer Out',
  transfer_in: 'Transfer In',
  wastage: 'Wastage',
  expiry: 'Expiry',
  adjustment: 'Adjustment',
  opening: 'Opening Stock',
  stock_take: 'Stock Take',
};

export const kindLabel = (kind: string) => KIND_LABELS[kind] ?? kind;

export const isLoss = (m: StockMovement) =>
  m.movement_type === 'out' && (m.kind === 'wastage' || m.kind === 'expiry');

export interface LossByDay {
  day: string;
  wastage: number;
  expiry: number;
  value: number;
}

export interface LossByIngredient {
  id: number;
  name: string;
  unit: string;
  quantity: number;
  value: number;
  entries: number;
}

export interface LossSummary {
  movements: StockMovement[];
  byDay: LossByDay[];
  byIngredient: LossByIngredient[];
  total: number;
}

/**
 * Wastage and expiry out of the ledger: the value lost per business day (newest first) and per
 * ingredient (largest loss first). Quantities of one ingredient add up only in one unit, which
 * the ledger always gives (the ingredient's own).
 */
export function lossSummary(movements: readonly StockMovement[], clock?: OutletClock): LossSummary {
  const losses = movements.filter(isLoss);
  const days = new Map<string, LossByDay>();
  const items = new Map<number, LossByIngredient>();
  for (const m of losses) {
    const day = businessDate(m.created_at, clock) || m.created_at.slice(0, 10);
    const d = days.get(day) ?? { day, wastage: 0, expiry: 0, value: 0 };
    if (m.kind === 'expiry') d.expiry += m.value;
    else d.wastage += m.value;
    d.value += m.value;
    days.set(day, d);
    const i = items.get(m.inventory_item_id) ?? {
      id: m.inventory_item_id,
      name: m.inventory_item_name,
      unit: m.unit,
      quantity: 0,
      value: 0,
      entries: 0,
    };
    i.quantity += m.quantity;
    i.value += m.value;
    i.entries += 1;
    items.set(m.inventory_item_id, i);
  }
  const money = <T extends { value: number }>(row: T): T => ({
    ...row,
    value: roundMoney(row.value),
  });
  return {
    movements: losses,
    byDay: [...days.values()]
      .map((d) => money({ ...d, wastage: roundMoney(d.wastage), expiry: roundMoney(d.expiry) }))
      .sort((a, b) => b.day.localeCompare(a.day)),
    byIngredient: [...items.values()]
      .map((i) => money({ ...i, quantity: Math.round(i.quantity * 1000) / 1000 }))
      .sort((a, b) => b.value - a.value),
    total: roundMoney(losses.reduce((sum, m) => sum + m.value, 0)),
  };
}

/** What a number field holds: its number, or `fallback` when it does not parse. */
export function numberField(text: string, fallback = 0): number {
  const n = Number.parseFloat(text);
  return Number.isFinite(n) ? n : fallback;
}

/** "YYYY-MM-DD" `days` before (negative: after) the date `day`. */
export function shiftDate(day: string, days: number): string {
  const d = new Date(`${day}T00:00:00Z`);
  d.setUTCDate(d.getUTCDate() - days);
  return d.toISOString().slice(0, 10);
}
