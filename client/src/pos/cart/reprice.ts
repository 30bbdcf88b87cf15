import { catalogPrice, type PricedDish } from '@/data/menu/menu-pricing';
import type { CartLine } from './cart';

/** A dish as the cart re-prices by it: its prices and its add-on options. */
export interface RepriceDish extends PricedDish {
  id: number;
  addon_groups?: { options: { name: string; price: number }[] }[] | null;
}

/**
 * The cart's lines at the catalogue's prices for the outlet and channel, as the server charges
 * them: each line's unit price, and each add-on's price by the dish's option of that name. A
 * line whose dish is not in `dishes` stays as it is. `changed` counts the lines that moved.
 */
export function repriceLines(
  lines: readonly CartLine[],
  dishes: readonly RepriceDish[],
  locationId: number | null | undefined,
  channel: string,
): { lines: CartLine[]; changed: number } {
  let changed = 0;
  const out = lines.map((line) => {
    const dish = dishes.find((d) => d.id === line.menu_item_id);
    if (!dish) return line;
    const unit = catalogPrice(dish, line.variant_id ?? 0, locationId, channel);
    const options = (dish.addon_groups ?? []).flatMap((g) => g.options);
    const addons = line.selected_addons?.map((a) => {
      const option = options.find((o) => o.name === a.name);
      return option && option.price !== a.price ? { ...a, price: option.price } : a;
    });
    const moved =
      unit !== line.unit_price || addons?.some((a, i) => a !== line.selected_addons?.[i]) === true;
    if (!moved) return line;
    changed += 1;
    return { ...line, unit_price: unit, ...(addons ? { selected_addons: addons } : {}) };
  });
  return { lines: out, changed };
}

/** Whether a refusal of an order is the server's "not the menu price" of a line. */
export function isMenuPriceRefusal(message: string): boolean {
  return /is not the menu price of/.test(message);
}
