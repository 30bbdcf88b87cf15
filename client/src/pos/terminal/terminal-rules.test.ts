// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { togglePreset } from './cooking-notes';
import { filterIndex, indexDishes } from './terminal-filter';

describe('togglePreset', () => {
  it.each([
    ['', 'Less Spicy', 'Less Spicy'],
    ['Less Spicy', 'Serve Hot', 'Less Spicy, Serve Hot'],
    ['Less Spicy, Serve Hot', 'Less Spicy', 'Serve Hot'],
    ['Less Spicy, Serve Hot', 'Serve Hot', 'Less Spicy'],
    ['Less Oil, Less Spicy, Serve Hot', 'Less Spicy', 'Less Oil, Serve Hot'],
    ['no salt', 'Less Oil', 'no salt, Less Oil'],
  ])('%j + %s → %j', (note, preset, expected) => {
    expect(togglePreset(note, preset)).toBe(expected);
  });
});

describe('filterIndex', () => {
  const dishes = [
    { name: 'Margherita Pizza', category_id: 1, category_ids: [1, 2], dietary_type: 'veg' },
    {
      name: 'Chicken Tikka',
      description: 'Smoky PIZZA oven',
      category_id: 2,
      dietary_type: 'non_veg',
    },
    { name: 'Dal', category_id: null, category_ids: [3], dietary_type: 'vegan' },
  ];
  const index = indexDishes(dishes);

  it.each([
    ['all', '', ['Margherita Pizza', 'Chicken Tikka', 'Dal'], { 1: 1, 2: 2, 3: 1 }],
    ['all', '  pizza ', ['Margherita Pizza', 'Chicken Tikka'], { 1: 1, 2: 2 }],
    ['veg', 'PIZZA', ['Margherita Pizza'], { 1: 1, 2: 1 }],
    ['vegan', 'pizza', [], {}],
  ] as const)('%s / %j keeps %j', (dietary, search, names, counts) => {
    const result = filterIndex(index, dietary, search);
    expect(result.items.map((d) => d.name)).toEqual(names);
    expect(Object.fromEntries(result.counts)).toEqual(counts);
  });

  it('lists a category by primary id or membership', () => {
    const all = filterIndex(index, 'all', '');
    expect(all.inCategory(2).map((d) => d.name)).toEqual(['Margherita Pizza', 'Chicken Tikka']);
    expect(all.inCategory(3).map((d) => d.name)).toEqual(['Dal']);
    expect(all.inCategory(0)).toBe(all.items);
  });
});
