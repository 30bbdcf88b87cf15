import { roundMoney } from '@/core/money';
import { catalogPrice, type MenuItem } from '@/data/menu/menu-service';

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
 * The live price, as the terminal charges it: the dish's stored row for the outlet and
 * channel; the base price where no row exists.
 */
export function storedPrice(
  item: Pick<MenuItem, 'price' | 'variants' | 'prices'>,
  outlet: string,
  channel: string,
): PreviewPrice {
  const location = Number(outlet);
  const row = (item.prices ?? []).some(
    (p) => p.variant_id === 0 && p.location_id === location && p.channel === channel,
  );
  return {
    price: catalogPrice(item, 0, location, channel),
    source: row ? 'Outlet Price' : 'Standard',
  };
}
