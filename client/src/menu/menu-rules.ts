import type { CSSProperties } from 'react';
import { formatRupees } from '@/core/money';
import type { MenuItem, MenuSettings } from '@/data/menu/menu-service';

/** Rules every page of the menu module shares: membership, markers, the attention rule. */

export const DIETARY_OPTIONS = [
  { value: 'veg', label: '🟢 Veg' },
  { value: 'non_veg', label: '🔴 Non-Veg' },
  { value: 'vegan', label: '🌱 Vegan' },
  { value: 'egg', label: '🟡 Egg' },
] as const;

/** The dish's dietary marker; any type other than veg, non-veg and vegan reads as egg. */
export function dietaryMarker(dietaryType: string | undefined): string {
  if (dietaryType === 'veg') return '🟢';
  if (dietaryType === 'non_veg') return '🔴';
  if (dietaryType === 'vegan') return '🌱';
  return '🟡';
}

/** A dish is in a category as its primary one or through its `category_ids`. */
export function inCategory(item: Pick<MenuItem, 'category_id' | 'category_ids'>, id: number) {
  return item.category_id === id || (item.category_ids?.includes(id) ?? false);
}

/** The settings the attention rule honours; a zero price is refused unless allowed. */
export type AttentionSettings = Pick<MenuSettings, 'allow_zero_prices'>;

/** True when the price is missing (or 0 where zero prices are not allowed). */
export function missingPrice(item: Pick<MenuItem, 'price'>, settings?: AttentionSettings) {
  const price = item.price as number | null | undefined;
  if (price === undefined || price === null || Number.isNaN(price)) return true;
  return price === 0 && !settings?.allow_zero_prices;
}

/** A dish needs work when its price is missing or 0, or it has no tax group or no variants. */
export function itemNeedsAttention(
  item: Pick<MenuItem, 'price' | 'taxes' | 'variants'>,
  settings?: AttentionSettings,
): boolean {
  return missingPrice(item, settings) || !item.taxes?.length || !item.variants?.length;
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
