import { describe, expect, it } from 'vitest';
import type { MenuCategory, MenuItem } from '@/data/menu/menu-service';
import { movedOrder, treeRows } from './hierarchy-tree';

const cats = [
  { id: 1, name: 'Starters & Appetizers' },
  { id: 2, name: 'Gourmet Mains' },
  { id: 3, name: 'Desserts' },
] as MenuCategory[];
const items = [
  { id: 10, name: 'Paneer Tikka', category_id: 1 },
  { id: 11, name: 'Hara Bhara Kebab', category_id: 1 },
  { id: 20, name: 'Paneer Butter Masala', category_id: 2, category_ids: [2, 3] },
] as MenuItem[];
const shown = (search: string) =>
  treeRows(cats, items, search).map((r) => [
    r.category.id,
    r.count,
    r.items.map((i) => i.id),
    r.forcedOpen,
  ]);

describe('hierarchy tree rows', () => {
  it('lists every category with its dishes, a dish of two categories under both', () => {
    expect(shown('')).toEqual([
      [1, 2, [10, 11], false],
      [2, 1, [20], false],
      [3, 1, [20], false],
    ]);
  });

  it('keeps a category matched by name whole and opens those holding matching dishes', () => {
    expect(shown('  PANEER ')).toEqual([
      [1, 2, [10], true],
      [2, 1, [20], true],
      [3, 1, [20], true],
    ]);
    expect(shown('mains')).toEqual([[2, 1, [20], false]]);
    expect(shown('sushi')).toEqual([]);
  });

  it("lists a category's dishes by their stored place, keeping the given order on ties", () => {
    const placed = [
      { id: 1, name: 'C', category_id: 1, sort_order: 3 },
      { id: 2, name: 'A', category_id: 1 },
      { id: 3, name: 'B', category_id: 1, sort_order: 1 },
      { id: 4, name: 'D', category_id: 1 },
    ] as MenuItem[];
    expect(treeRows(cats, placed, '')[0].items.map((i) => i.id)).toEqual([2, 4, 3, 1]);
  });

  it.each([
    [3, 1, [3, 1, 2]],
    [1, 3, [2, 3, 1]],
    [2, 2, [1, 2, 3]],
    [9, 1, [1, 2, 3]],
  ])('drops category %d on %d: %j', (moved, target, order) =>
    expect(movedOrder([1, 2, 3], moved, target)).toEqual(order),
  );
});
