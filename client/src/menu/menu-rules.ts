import { roundMoney } from '@/core/money';
import type { MenuItem } from '@/data/menu/menu-service';

/** The dietary choices of a dish: value, option label and the marker drawn beside its name. */
export const DIETARY_TYPES = [
  { value: 'veg', label: '🟢 Veg', marker: '🟢' },
  { value: 'non_veg', label: '🔴 Non-Veg', marker: '🔴' },
  { value: 'vegan', label: '🌱 Vegan', marker: '🌱' },
  { value: 'egg', label: '🟡 Egg', marker: '🟡' },
] as const;

/** The marker of a dietary type; any value outside the list reads as egg. */
export function dietaryMarker(type: string): string {
  return DIETARY_TYPES.find((d) => d.value === type)?.marker ?? '🟡';
}

/** A dish that cannot be sold as it stands: no price, no tax group or no variant. */
export function itemNeedsAttention(item: Pick<MenuItem, 'price' | 'taxes' | 'variants'>): boolean {
  return !item.price || !item.taxes?.length || !item.variants?.length;
}

/** Whether the item is listed in the category, as its primary one or through `category_ids`. */
export function inCategory(item: Pick<MenuItem, 'category_id' | 'category_ids'>, id: number) {
  return item.category_id === id || (item.category_ids?.includes(id) ?? false);
}

export type PriceMode = 'percentage' | 'fixed' | 'set';

/** The base price a bulk price change gives, to two decimals; it may fall below zero. */
export function priceAfter(mode: PriceMode, price: number, value: number): number {
  if (mode === 'percentage') return roundMoney(price * (1 + value / 100));
  if (mode === 'fixed') return roundMoney(price + value);
  return roundMoney(value);
}

/**
 * Why a bulk price change must not run: the dishes it would take below ₹0.00, named; empty
 * when every new price is zero or above.
 */
export function negativePriceRefusal(
  items: readonly Pick<MenuItem, 'name' | 'price'>[],
  mode: PriceMode,
  value: number,
): string {
  const below = items.filter((i) => priceAfter(mode, i.price, value) < 0).map((i) => i.name);
  if (below.length === 0) return '';
  const shown = below.slice(0, 5).join(', ');
  const more = below.length > 5 ? ` and ${below.length - 5} more` : '';
  return `The new price would fall below ₹0.00 for ${shown}${more}; nothing was changed.`;
}
