import type { MenuItem } from '@/data/menu/menu-service';
import { inCategory, itemNeedsAttention } from '../menu-rules';

export interface ItemFilters {
  /** 0: every category. */
  categoryId: number;
  search: string;
  /** "all" or one dietary type. */
  dietary: string;
  /** Only dishes that need attention. */
  attention: boolean;
}

export const NO_FILTERS: ItemFilters = {
  categoryId: 0,
  search: '',
  dietary: 'all',
  attention: false,
};

/** The item master's rows: category, then search text, then dietary type, then missing data. */
export function filterItems(items: readonly MenuItem[], f: ItemFilters): MenuItem[] {
  const needle = f.search.trim().toLowerCase();
  return items.filter(
    (item) =>
      (f.categoryId === 0 || inCategory(item, f.categoryId)) &&
      (needle === '' ||
        item.name.toLowerCase().includes(needle) ||
        (item.description ?? '').toLowerCase().includes(needle)) &&
      (f.dietary === 'all' || item.dietary_type === f.dietary) &&
      (!f.attention || itemNeedsAttention(item)),
  );
}
