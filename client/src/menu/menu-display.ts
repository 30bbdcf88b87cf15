import type { CSSProperties } from 'react';
import { formatRupees } from '@/core/money';
import type { MenuItem, MenuSettings } from '@/data/menu/menu-service';
import { itemNeedsAttention } from './menu-rules';

/** How the builder and the editor show and check a dish, beside the module's shared rules. */

/** The settings the attention rule honours; a zero price is refused unless allowed. */
export type AttentionSettings = Pick<MenuSettings, 'allow_zero_prices'>;

/** True when the price is missing, or 0 where zero prices are not allowed. */
export function missingPrice(item: Pick<MenuItem, 'price'>, settings?: AttentionSettings) {
  if (item.price === 0 && settings?.allow_zero_prices) return false;
  return !item.price;
}

/** The attention rule with the settings applied: a zero price passes where it is allowed. */
export function needsAttention(
  item: Pick<MenuItem, 'price' | 'taxes' | 'variants'>,
  settings?: AttentionSettings,
): boolean {
  if (item.price === 0 && settings?.allow_zero_prices) {
    return itemNeedsAttention({ ...item, price: 1 });
  }
  return itemNeedsAttention(item);
}

/** A decimal number, 0 when the text does not parse as one. */
export function parsePrice(text: string): number {
  const n = Number.parseFloat(text);
  return Number.isFinite(n) ? n : 0;
}

/** "₹" and the amount with two decimals. */
export const rupees = (amount: number | undefined) => formatRupees(amount ?? 0);

/** A tag badge: the tag's colour on a tint of itself (about 12 % opacity). */
export function tagBadgeStyle(badgeColor: string): CSSProperties {
  return { backgroundColor: `${badgeColor}20`, color: badgeColor };
}

/**
 * The SKU proposed for a variant: the first three characters of the dish name in upper case,
 * "-", the first three of the variant name ("Paneer Tikka", "Large" → "PAN-LAR").
 */
export function variantSku(dish: string, variant: string): string {
  return `${dish.slice(0, 3).toUpperCase()}-${variant.slice(0, 3).toUpperCase()}`;
}
