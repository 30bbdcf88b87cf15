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

/**
 * A catalogue prepared once per item list, so that a keystroke only compares texts: the
 * lower-cased name and description and the distinct category ids of every dish.
 */
export interface DishIndex<T extends FilterableDish> {
  items: readonly T[];
  names: readonly string[];
  descriptions: readonly string[];
  categories: readonly (readonly number[])[];
}

export function indexDishes<T extends FilterableDish>(items: readonly T[]): DishIndex<T> {
  return {
    items,
    names: items.map((item) => item.name.toLowerCase()),
    descriptions: items.map((item) => (item.description ?? '').toLowerCase()),
    categories: items.map((item) => {
      const ids = new Set(item.category_ids ?? []);
      if (item.category_id != null) ids.add(item.category_id);
      return [...ids];
    }),
  };
}

/** The filter's result: the dishes kept and how many of them each category holds. */
export interface FilteredDishes<T> {
  items: T[];
  /** Items per category id, by primary category or membership; each item counts once. */
  counts: Map<number, number>;
  /** The kept dishes of one category (0: all of them). */
  inCategory(categoryId: number): T[];
}

export function filterIndex<T extends FilterableDish>(
  index: DishIndex<T>,
  dietary: DietaryFilter,
  search: string,
): FilteredDishes<T> {
  const needle = search.trim().toLowerCase();
  const kept: number[] = [];
  const counts = new Map<number, number>();
  index.items.forEach((item, i) => {
    if (dietary !== 'all' && item.dietary_type !== dietary) return;
    if (
      needle !== '' &&
      !index.names[i].includes(needle) &&
      !index.descriptions[i].includes(needle)
    )
      return;
    kept.push(i);
    for (const id of index.categories[i]) counts.set(id, (counts.get(id) ?? 0) + 1);
  });
  const items = kept.map((i) => index.items[i]);
  return {
    items,
    counts,
    inCategory: (categoryId) =>
      categoryId === 0
        ? items
        : kept.filter((i) => index.categories[i].includes(categoryId)).map((i) => index.items[i]),
  };
}
