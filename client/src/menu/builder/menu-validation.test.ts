import { describe, expect, it } from 'vitest';
import type { MenuCategory, MenuItem, TaxGroup } from '@/data/menu/menu-service';
import { aggregatorFlags, taxNames, validationIssues } from './menu-validation';

const gst5: TaxGroup = {
  id: 1,
  name: 'GST 5% (Restaurant Services - CGST 2.5% + SGST 2.5%)',
  is_inclusive: false,
  rates: [
    { name: 'CGST', rate: 2.5 },
    { name: 'SGST', rate: 2.5 },
  ],
};
const gst18: TaxGroup = {
  id: 2,
  name: 'GST 18%',
  is_inclusive: true,
  rates: [
    { name: 'CGST', rate: 9 },
    { name: 'SGST', rate: 9 },
  ],
};
const category = (id: number, name: string) => ({ id, name }) as MenuCategory;

let nextId = 1;
function dish(fields: Partial<MenuItem>): MenuItem {
  const id = nextId++;
  return {
    id,
    name: `Dish ${id}`,
    category_id: 1,
    price: 100,
    // A dish's own copy of its tax group comes without rates.
    taxes: [{ ...gst5, rates: [] }],
    variants: [{ id: 1, name: 'Regular', price: 100, is_default: 1 }],
    ...fields,
  } as MenuItem;
}

describe('validation issues', () => {
  it('collects three issues of one bare dish in order, after complete dishes', () => {
    const bare = dish({ name: 'Draft Unpriced Dish', price: 0, taxes: [], variants: undefined });
    const issues = validationIssues([dish({}), bare]);
    expect(issues.map((i) => i.text)).toEqual([
      'Missing base price (₹0.00)',
      'No GST tax group attached',
      'No variants configured',
    ]);
    expect(issues.every((i) => i.itemName === 'Draft Unpriced Dish')).toBe(true);
  });

  it('finds nothing in a complete catalogue', () => {
    expect(validationIssues([dish({}), dish({})])).toEqual([]);
  });

  it('takes a zero price as set when the settings allow zero prices', () => {
    expect(validationIssues([dish({ price: 0 })], { allow_zero_prices: true })).toEqual([]);
  });
});

describe('aggregator readiness', () => {
  it.each<[string, TaxGroup, string[]]>([
    ['CGST and SGST halves', gst5, ['CGST 2.5%', 'SGST 2.5%']],
    ['a group without components', { ...gst5, name: 'GST 5%', rates: [] }, ['GST 5%']],
  ])('reads the tax names of %s', (_, group, names) => expect(taxNames(group)).toEqual(names));

  it('flags duplicate names in one category, foreign tax names and zero prices', () => {
    const cats = [category(1, 'Starters'), category(2, 'Mains')];
    const items = [
      dish({ name: 'Paneer Tikka' }),
      dish({ name: ' paneer tikka', category_id: 2, category_ids: [2, 1] }),
      dish({ name: 'Dal Makhani', category_id: 2 }),
      dish({ name: 'Beer', category_id: 2, taxes: [{ ...gst18, rates: [] }] }),
      dish({ name: 'Water', category_id: 2, price: 0 }),
    ];
    const flags = aggregatorFlags(items, cats, [gst5, gst18]);
    expect(flags.map((f) => `${f.itemName}: ${f.text}`)).toEqual([
      ' paneer tikka: Duplicate dish name in Starters',
      'Beer: Tax CGST 9% not accepted by delivery aggregators',
      'Beer: Tax SGST 9% not accepted by delivery aggregators',
      'Water: Price ₹0.00 rejected by delivery aggregators',
    ]);
  });

  it('passes a catalogue with distinct names, GST 5 % and prices', () => {
    const items = [dish({ name: 'A' }), dish({ name: 'B' })];
    expect(aggregatorFlags(items, [category(1, 'Starters')], [gst5])).toEqual([]);
  });
});
