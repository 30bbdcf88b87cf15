/** The parts of a dish the terminal's filters read. */
export interface FilterableDish {
  name: string;
  description?: string;
  dietary_type?: string;
  category_id?: number | null;
  category_ids?: readonly number[] | null;
}

export type DietaryFilter = 'all' | 'veg' | 'non_veg' | 'vegan' | 'egg';

export const kDietaryFilters: { id: DietaryFilter; label: string }[] = [
  { id: 'all', label: 'All' },
  { id: 'veg', label: 'Veg' },
  { id: 'non_veg', label: 'Non-Veg' },
  { id: 'vegan', label: 'Vegan' },
  { id: 'egg', label: 'Egg' },
];

export function filterDishes<T extends FilterableDish>(
  items: readonly T[],
  dietary: DietaryFilter,
  search: string,
): T[] {
  const needle = search.trim().toLowerCase();
  return items.filter(
    (item) =>
      (dietary === 'all' || item.dietary_type === dietary) &&
      (needle === '' ||
        item.name.toLowerCase().includes(needle) ||
        (item.description ?? '').toLowerCase().includes(needle)),
  );
}

export function inCategory(item: FilterableDish, categoryId: number): boolean {
  return item.category_id === categoryId || (item.category_ids ?? []).includes(categoryId);
}

/** Items per category id, by primary category or membership; each item counts once per category. */
export function categoryCounts(items: readonly FilterableDish[]): Map<number, number> {
  const counts = new Map<number, number>();
  for (const item of items) {
    const ids = new Set(item.category_ids ?? []);
    if (item.category_id != null) ids.add(item.category_id);
    for (const id of ids) counts.set(id, (counts.get(id) ?? 0) + 1);
  }
  return counts;
}
