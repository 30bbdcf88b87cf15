import { describe, expect, it } from 'vitest';
import { togglePreset } from './cooking-notes';
import { loadHeldOrders, saveHeldOrders, kHeldOrdersKey } from '../cart/held-orders';
import { changeDue, quickAmounts } from '../cart/settlement';
import type { HeldOrder } from '../cart/cart';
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

describe('quickAmounts', () => {
  it.each([
    [1377.8, [1378, 1400, 2000]],
    [532.83, [533, 550, 600, 1000, 2000]],
    [450, [450, 500, 1000, 2000]],
    [0, [0, 50, 100, 500, 1000, 2000]],
  ])('%d → %j', (total, expected) => {
    expect(quickAmounts(total)).toEqual(expected);
  });

  it('gives change to the paisa', () => {
    expect(changeDue(2000, 1377.8)).toBe(622.2);
    expect(changeDue(1378, 1377.8)).toBe(0.2);
    expect(changeDue(1377, 1377.8)).toBe(0);
  });
});

describe('held orders storage', () => {
  const held = { id: 'HOLD-000001', cart: [], customer_name: 'Guest' } as unknown as HeldOrder;

  it('survives a reload and tolerates junk', () => {
    saveHeldOrders([held]);
    expect(loadHeldOrders()).toEqual([held]);
    localStorage.setItem(kHeldOrdersKey, '{not json');
    expect(loadHeldOrders()).toEqual([]);
    localStorage.setItem(kHeldOrdersKey, JSON.stringify([held, 5, { id: 7 }]));
    expect(loadHeldOrders()).toEqual([held]);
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
