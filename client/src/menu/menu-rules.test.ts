import { describe, expect, it } from 'vitest';
import type { MenuItem } from '@/data/menu/menu-service';
import { filterItems, NO_FILTERS } from './items/item-filters';
import { itemNeedsAttention, negativePriceRefusal, priceAfter, type PriceMode } from './menu-rules';

describe('bulk price modes', () => {
  it.each<[PriceMode, number, number, number]>([
    ['percentage', 349, -5, 331.55],
    ['percentage', 349, 10, 383.9],
    ['percentage', 0.1, 5, 0.11], // 0.105 rounds away from zero
    ['fixed', 349, 20, 369],
    ['fixed', 10, -15, -5],
    ['set', 349, 299.999, 300],
  ])('%s %d by %d gives %d', (mode, price, value, expected) => {
    expect(priceAfter(mode, price, value)).toBe(expected);
  });

  it('names the dishes a change would take below zero, and only those', () => {
    const items = [
      { name: 'Papad', price: 15 },
      { name: 'Thali', price: 250 },
      { name: 'Chaas', price: 20 },
    ];
    expect(negativePriceRefusal(items, 'fixed', -18)).toBe(
      'The new price would fall below ₹0.00 for Papad; nothing was changed.',
    );
    expect(negativePriceRefusal(items, 'fixed', -15)).toBe('');
    expect(negativePriceRefusal(items, 'percentage', -101)).toContain('Papad, Thali, Chaas');
  });
});

const dish = (over: Partial<MenuItem>): MenuItem => ({
  id: 1,
  name: 'Paneer Tikka',
  slug: 'paneer-tikka',
  description: 'Char-grilled cottage cheese',
  category_id: 1,
  category_name: 'Starters',
  category_ids: [1],
  price: 280,
  hsn_sac_code: '996331',
  dietary_type: 'veg',
  preparation_time_min: 15,
  image_url: '',
  is_available: true,
  variants: [{ id: 1, name: 'Regular', price: 280, is_default: 1 }],
  taxes: [{ id: 1, name: 'GST 5%', is_inclusive: false, rates: [] }],
  addon_groups: [],
  created_at: '',
  ...over,
});

describe('item master filters', () => {
  const items = [
    dish({ id: 1 }),
    dish({ id: 2, name: 'Chicken 65', dietary_type: 'non_veg', category_id: 2, category_ids: [2] }),
    dish({ id: 3, name: 'Mango Lassi', category_id: 3, category_ids: [3, 2], price: 0 }),
    dish({ id: 4, name: 'Dal', description: 'Slow-cooked TADKA', taxes: [] }),
    dish({ id: 5, name: 'Roti', variants: undefined }),
  ];
  const ids = (f: Partial<typeof NO_FILTERS>) =>
    filterItems(items, { ...NO_FILTERS, ...f }).map((i) => i.id);

  it.each<[string, Partial<typeof NO_FILTERS>, number[]]>([
    ['no filter keeps every dish', {}, [1, 2, 3, 4, 5]],
    ['a category keeps dishes listed in it through category_ids', { categoryId: 2 }, [2, 3]],
    ['search matches the description in any case', { search: '  tadka ' }, [4]],
    ['dietary', { dietary: 'non_veg' }, [2]],
    ['missing data: no price, no tax, no variants', { attention: true }, [3, 4, 5]],
    ['filters combine', { categoryId: 2, attention: true }, [3]],
  ])('%s', (_, f, expected) => {
    expect(ids(f)).toEqual(expected);
  });

  it('the attention filter and the attention rule count the same dishes', () => {
    expect(ids({ attention: true })).toHaveLength(items.filter(itemNeedsAttention).length);
  });
});
