import { apiClient } from '@/core/api-client';
import { isDemoMode } from '@/core/data-scope';
import type { LocationPrice } from './menu-types';

/** The outlet the terminal sells at: the session's (the demo's sample prices are outlet 1's). */
export function sellingOutletId(): number | null {
  return isDemoMode() ? 1 : (apiClient.getConfig().locationId ?? null);
}

/** The parts of a dish its price for an outlet and order type depends on. */
export interface PricedDish {
  price: number;
  variants?: { id: number; price: number }[] | null;
  prices?: LocationPrice[] | null;
}

/**
 * What the catalogue charges for a dish (its variant `variantId`, 0 for the dish itself) at an
 * outlet on a channel: that variant's row for the outlet and channel; else the variant's own
 * price; else the dish's base price. The server prices order lines by the same rule, so a line
 * added at this price is never an override.
 */
export function catalogPrice(
  dish: PricedDish,
  variantId: number,
  locationId: number | null | undefined,
  channel: string,
): number {
  const row = (dish.prices ?? []).find(
    (p) => p.variant_id === variantId && p.location_id === locationId && p.channel === channel,
  );
  if (row) return row.price;
  const variant = variantId ? dish.variants?.find((v) => v.id === variantId) : undefined;
  return variant ? variant.price : dish.price;
}

/** The dishes with their price and their variants' prices for the outlet and channel. */
export function pricedFor<T extends PricedDish>(
  dishes: readonly T[],
  locationId: number | null | undefined,
  channel: string,
): T[] {
  return dishes.map((dish) => {
    if (!dish.prices || dish.prices.length === 0) return dish;
    const variants = dish.variants?.map((v) => ({
      ...v,
      price: catalogPrice(dish, v.id, locationId, channel),
    }));
    return {
      ...dish,
      price: catalogPrice(dish, 0, locationId, channel),
      ...(variants ? { variants } : {}),
    };
  });
}
