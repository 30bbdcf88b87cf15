import { roundMoney } from '@/core/money';
import type { MenuItem } from '@/data/menu/menu-service';
import type { ChannelPrice } from '@/data/menu/menu-item-links';

/** What a dish costs in the preview, and where that price came from. */
export interface PreviewPrice {
  price: number;
  /** "Airport Rule" or "Standard" in the demo; "Outlet Price" or "Standard" live. */
  source: string;
}

/**
 * The demo's price rule: delivery adds 15 %, outlet "2" (the airport) 25 % on top; the price
 * is rounded to two decimals, an exact half up (₹450 on delivery at outlet 2 gives 646.88).
 */
export function ruledPrice(price: number, outlet: string, channel: string): PreviewPrice {
  let factor = 1;
  if (channel === 'delivery') factor = 1.15;
  if (outlet === '2') factor *= 1.25;
  return {
    price: roundMoney(price * factor),
    source: outlet === '2' ? 'Airport Rule' : 'Standard',
  };
}

/**
 * The live price: the stored row of the dish at the outlet on the channel (for the dish
 * itself, else for its default variant); the base price where no row exists.
 */
export function storedPrice(
  item: Pick<MenuItem, 'id' | 'price' | 'variants'>,
  outlet: string,
  channel: string,
  rows: readonly ChannelPrice[],
): PreviewPrice {
  const variants = item.variants ?? [];
  const defaultVariant = variants.find((v) => v.is_default === 1) ?? variants[0];
  const at = rows.filter(
    (r) => r.item_id === item.id && String(r.location_id) === outlet && r.channel === channel,
  );
  const row =
    at.find((r) => r.variant_id === 0) ??
    (defaultVariant && at.find((r) => r.variant_id === defaultVariant.id));
  return row
    ? { price: row.price, source: 'Outlet Price' }
    : { price: item.price, source: 'Standard' };
}
