import { describe, expect, it } from 'vitest';
import { slugify, type MenuItem } from '@/data/menu/menu-service';
import { needsAttention, tagBadgeStyle, variantSku } from './menu-display';
import { dietaryMarker, inCategory, itemNeedsAttention } from './menu-rules';

const tax = { id: 1, name: 'GST 5%', is_inclusive: false, rates: [] };
const variant = { id: 11, name: 'Regular', price: 349, is_default: 1 };
type Priced = Pick<MenuItem, 'price' | 'taxes' | 'variants'>;

describe('menu rules and display', () => {
  it.each([
    ['veg', '🟢'],
    ['non_veg', '🔴'],
    ['vegan', '🌱'],
    ['egg', '🟡'],
    ['pescatarian', '🟡'],
  ])('dietary type %s is marked %s', (type, marker) => expect(dietaryMarker(type)).toBe(marker));

  it.each<[string, Priced, boolean]>([
    ['complete', { price: 349, taxes: [tax], variants: [variant] }, false],
    ['price 0', { price: 0, taxes: [tax], variants: [variant] }, true],
    [
      'price missing',
      { price: undefined as unknown as number, taxes: [tax], variants: [variant] },
      true,
    ],
    ['no taxes member', { price: 349, variants: [variant] }, true],
    ['empty taxes', { price: 349, taxes: [], variants: [variant] }, true],
    ['no variants member', { price: 349, taxes: [tax] }, true],
    ['empty variants', { price: 349, taxes: [tax], variants: [] }, true],
  ])('a dish that is %s needs attention: %s', (_, item, expected) =>
    expect(itemNeedsAttention(item)).toBe(expected),
  );

  it('lets a zero price pass where the settings allow it, never a missing one', () => {
    const free = { price: 0, taxes: [tax], variants: [variant] };
    expect(needsAttention(free, { allow_zero_prices: true })).toBe(false);
    expect(needsAttention(free, { allow_zero_prices: false })).toBe(true);
    const missing = { ...free, price: Number.NaN };
    expect(needsAttention(missing, { allow_zero_prices: true })).toBe(true);
    expect(needsAttention({ ...free, taxes: [] }, { allow_zero_prices: true })).toBe(true);
  });

  it.each([
    ['Starters & Appetizers', 'starters-appetizers'],
    ['Paneer Tikka (Half)', 'paneer-tikka-half-'],
    ['  Chai  ', '-chai-'],
  ])('slugify(%j) is %j', (name, slug) => expect(slugify(name)).toBe(slug));

  it.each([
    ['Paneer Tikka', 'Large', 'PAN-LAR'],
    ['Di', 'XL', 'DI-XL'],
    ['Truffle Arancini', '6 Pieces', 'TRU-6 P'],
  ])('the variant SKU of %s / %s is %s', (dish, name, sku) =>
    expect(variantSku(dish, name)).toBe(sku),
  );

  it('counts a dish in its primary category and in every listed one', () => {
    const item = { category_id: 1, category_ids: [1, 3] };
    expect([1, 2, 3].map((id) => inCategory(item, id))).toEqual([true, false, true]);
    expect(inCategory({ category_id: 2 }, 2)).toBe(true);
  });

  it('tints a tag badge with its own colour at 12 % opacity', () => {
    expect(tagBadgeStyle('#ef4444')).toEqual({ backgroundColor: '#ef444420', color: '#ef4444' });
  });
});
