import type { LocationPrice } from '@/data/menu/menu-types';
import type { CartDish, CartVariant, SelectedAddon } from '../cart/cart';
import type { FilterableDish } from './terminal-filter';

/** The parts of a `MenuItem` the terminal shows and sells. */
export interface TerminalDish extends CartDish, FilterableDish {
  category_name?: string;
  description?: string;
  preparation_time_min?: number | null;
  image_url?: string | null;
  variants?: CartVariant[] | null;
  /** Prices by outlet and order type; the terminal sells at the one for its outlet and type. */
  prices?: LocationPrice[] | null;
  addon_groups?: { id: number; name: string; options?: SelectedAddon[] | null }[] | null;
  /** False when the kitchen cannot serve the dish now; absent counts as available. */
  is_available?: boolean;
}

/** Whether the dish may be sold now. */
export function isSellable(item: Pick<TerminalDish, 'is_available'>): boolean {
  return item.is_available !== false;
}

export function hasOptions(item: TerminalDish): boolean {
  return (item.variants?.length ?? 0) > 0 || (item.addon_groups?.length ?? 0) > 0;
}
