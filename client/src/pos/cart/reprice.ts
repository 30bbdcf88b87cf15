import { pricedFor, type PricedDish } from '@/data/menu/menu-pricing';
import { repricedLines, type CartLine } from './cart';

/** A dish as read from the catalogue: its prices for every outlet and channel, its add-ons. */
export interface RepriceDish extends PricedDish {
  id: number;
  addon_groups?: { options: { id?: number; name: string; price: number }[] }[] | null;
}

/**
 * The cart's lines at the catalogue's prices for the outlet and channel, as the server charges
 * them (the rule of `repricedLines`); `changed` counts the lines that moved.
 */
export function repriceLines(
  lines: readonly CartLine[],
  dishes: readonly RepriceDish[],
  locationId: number | null | undefined,
  channel: string,
): { lines: CartLine[]; changed: number } {
  return repricedLines(lines, pricedFor(dishes, locationId, channel));
}

/** Whether a refusal of an order is the server's "not the menu price" of a line. */
export function isMenuPriceRefusal(message: string): boolean {
  return /is not the menu price of/.test(message);
}
