import {
  PRICE_CHANNELS,
  priceKey,
  type OutletPrice,
  type PriceChange,
} from '@/data/menu/menu-prices';
import { roundMoney } from '@/core/money';
import type { PricingMatrixRow } from '@/data/menu/menu-service';
import { readNumber } from '../bulk/catalogue-file';

export const CHANNEL_LABELS: Record<string, string> = {
  dine_in: 'Dine-in',
  takeaway: 'Takeaway',
  delivery: 'Online Delivery',
};

/** One priced column of the matrix: an outlet and an order channel. */
export interface PriceColumn {
  location_id: number;
  channel: string;
  header: string;
}

/** The columns for the chosen outlet and channel ("all" or one id / channel). */
export function priceColumns(
  outlets: readonly { id: number; name: string }[],
  outlet: string,
  channel: string,
): PriceColumn[] {
  return outlets
    .filter((o) => outlet === 'all' || String(o.id) === outlet)
    .flatMap((o) =>
      PRICE_CHANNELS.filter((c) => channel === 'all' || c === channel).map((c) => ({
        location_id: o.id,
        channel: c,
        header: `${o.name} ${CHANNEL_LABELS[c]}`,
      })),
    );
}

/** The stored prices by key; later lists win (the server's rows over a row's own). */
export function priceBook(...lists: readonly (readonly OutletPrice[])[]) {
  const book = new Map<string, number>();
  for (const list of lists) for (const p of list) book.set(priceKey(p), p.price);
  return book;
}

export const cellKey = (row: PricingMatrixRow, col: PriceColumn) =>
  priceKey({ item_id: row.item_id, variant_id: row.variant_id, ...col });

/**
 * What a quick edit of one row changes: a typed price that differs from what is stored (or,
 * with nothing stored, from the base price) is set; a cleared cell drops a stored price. Null
 * when a typed text is not a price.
 */
export function rowChanges(
  row: PricingMatrixRow,
  columns: readonly PriceColumn[],
  typed: Readonly<Record<string, string>>,
  book: ReadonlyMap<string, number>,
): PriceChange[] | null {
  const changes: PriceChange[] = [];
  for (const col of columns) {
    const key = cellKey(row, col);
    const text = typed[key];
    if (text === undefined) continue;
    const stored = book.get(key);
    const cell = {
      item_id: row.item_id,
      variant_id: row.variant_id,
      location_id: col.location_id,
      channel: col.channel,
    };
    if (text.trim() === '') {
      if (stored !== undefined) changes.push({ ...cell, price: null });
      continue;
    }
    const price = readNumber(text);
    if (price === null || price < 0) return null;
    if (roundMoney(price) !== (stored ?? row.base_price)) {
      changes.push({ ...cell, price: roundMoney(price) });
    }
  }
  return changes;
}
