import { describe, expect, it } from 'vitest';
import type { MenuItem } from '@/data/menu/menu-service';
import {
  defaultForm,
  editorChanges,
  formFromItem,
  fullWeek,
  scheduleProblem,
  withVariant,
} from './editor-form';

describe('editor form', () => {
  it('marks the first variant default and no later one, with SKUs from both names', () => {
    const one = withVariant([], 'Paneer Tikka', ' Large ', '349.5', 100)!;
    expect(one).toEqual([{ id: 100, name: 'Large', price: 349.5, sku: 'PAN-LAR', is_default: 1 }]);
    const two = withVariant(one, 'Paneer Tikka', 'Half', 'abc', 101)!;
    expect(two[1]).toEqual({ id: 101, name: 'Half', price: 0, sku: 'PAN-HAL', is_default: 0 });
  });

  it.each([
    ['a blank name', '  ', '10'],
    ['an empty price', 'Large', ''],
  ])('adds no variant with %s', (_, name, price) =>
    expect(withVariant([], 'Dish', name, price, 1)).toBeNull(),
  );

  it('fills from the item, with the slug of the name when it has none', () => {
    const item = {
      id: 5,
      name: 'Paneer Tikka (Half)',
      slug: '',
      category_id: 2,
      category_ids: [2, 6],
      price: 349,
      tags: [{ id: 3, name: 'Spicy', badge_color: '#f97316', item_count: 1 }],
      taxes: [{ id: 2, name: 'GST 18%', is_inclusive: true, rates: [] }],
      addon_groups: [{ id: 4 }],
    } as unknown as MenuItem;
    expect(formFromItem(item, null)).toMatchObject({
      slug: 'paneer-tikka-half-',
      hsn_sac_code: '996331',
      preparation_time_min: 15,
      is_available: true,
      tag_ids: [3],
      tax_group_id: 2,
      addon_group_ids: [4],
      extra_category_ids: [6],
      menu_ids: null,
      schedule: null,
    });
  });

  const lists = {
    categories: [
      { id: 2, name: 'Mains' },
      { id: 6, name: 'Combos' },
    ],
    tags: [{ id: 3, name: 'Spicy', badge_color: '#f97316', item_count: 1 }],
    taxGroups: [{ id: 2, name: 'GST 18%', is_inclusive: true, rates: [] }],
    addonGroups: [],
  };

  it('saves what every tab shows, the primary category first', () => {
    const form = { ...defaultForm(), name: ' Dal ', slug: 'dal ', category_id: 6 };
    const week = { days: [{ weekday: 'Monday', slots: [{ open: '11:00', close: '15:00' }] }] };
    expect(
      editorChanges(
        {
          ...form,
          tag_ids: [3],
          tax_group_id: 2,
          extra_category_ids: [2, 6],
          menu_ids: [1],
          schedule: week,
        },
        lists,
      ),
    ).toMatchObject({
      name: 'Dal',
      slug: 'dal',
      category_id: 6,
      category_name: 'Combos',
      category_ids: [6, 2],
      taxes: [{ id: 2 }],
      tags: [{ id: 3 }],
      menu_ids: [1],
      schedule: week,
    });
  });

  it('saves no menus and no schedule it never knew, and a cleared schedule as null', () => {
    const changes = editorChanges(defaultForm(), lists);
    expect(changes).not.toHaveProperty('menu_ids');
    expect(changes).not.toHaveProperty('schedule');
    expect(editorChanges({ ...defaultForm(), schedule: null }, lists).schedule).toBeNull();
  });

  it('lists every weekday of a schedule for editing', () => {
    const week = fullWeek({
      days: [{ weekday: 'Friday', slots: [{ open: '18:00', close: '02:00' }] }],
    });
    expect(week.days.map((d) => d.slots.length)).toEqual([0, 0, 0, 0, 1, 0, 0]);
  });

  it.each([
    [
      'two slots in order',
      [
        ['11:00', '15:00'],
        ['18:00', '23:00'],
      ],
      '',
    ],
    [
      'a last slot past midnight',
      [
        ['11:00', '15:00'],
        ['18:00', '02:00'],
      ],
      '',
    ],
    [
      'overlapping slots',
      [
        ['11:00', '15:00'],
        ['14:00', '23:00'],
      ],
      'Monday: time slots overlap',
    ],
    [
      'an overnight slot before another',
      [
        ['22:00', '02:00'],
        ['11:00', '15:00'],
      ],
      'Monday: only the last slot may run past midnight',
    ],
    ['an empty time', [['', '15:00']], 'Monday: every slot needs an opening and a closing time'],
  ])('checks a schedule with %s', (_, slots, problem) => {
    const days = [{ weekday: 'Monday', slots: slots.map(([open, close]) => ({ open, close })) }];
    expect(scheduleProblem({ days })).toBe(problem);
  });
});
