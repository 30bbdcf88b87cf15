import { describe, expect, it } from 'vitest';
import type { MenuItem } from '@/data/menu/menu-service';
import { defaultForm, detailsOf, formFromItem, fullWeek, withVariant } from './editor-form';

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
      price: 349,
      tags: [{ id: 3, name: 'Spicy', badge_color: '#f97316', item_count: 1 }],
      taxes: [{ id: 2, name: 'GST 18%', is_inclusive: true, rates: [] }],
      addon_groups: [],
    } as unknown as MenuItem;
    const form = formFromItem(item, null);
    expect(form).toMatchObject({
      slug: 'paneer-tikka-half-',
      hsn_sac_code: '996331',
      preparation_time_min: 15,
      is_available: true,
      tag_ids: [3],
      tax_group_id: 2,
      menu_ids: null,
      schedule: null,
    });
  });

  it('takes what the server keeps over the item, and sends the primary category first', () => {
    const item = {
      id: 5,
      name: 'Dal',
      slug: 'dal',
      category_id: 2,
      addon_groups: [],
    } as unknown as MenuItem;
    const form = formFromItem(item, {
      tax_group_id: 3,
      tag_ids: [],
      addon_group_ids: [4],
      category_ids: [2, 6],
      menu_ids: [1],
      schedule: { days: [{ weekday: 'Monday', slots: [{ open: '11:00', close: '15:00' }] }] },
    });
    expect(detailsOf({ ...form, category_id: 6 })).toMatchObject({
      tax_group_id: 3,
      addon_group_ids: [4],
      category_ids: [6],
      menu_ids: [1],
    });
    expect(detailsOf(form).category_ids).toEqual([2, 6]);
    expect(fullWeek(form.schedule!).days.map((d) => d.slots.length)).toEqual([1, 0, 0, 0, 0, 0, 0]);
  });

  it('saves no menus it never knew', () => {
    expect(detailsOf(defaultForm())).not.toHaveProperty('menu_ids');
  });
});
