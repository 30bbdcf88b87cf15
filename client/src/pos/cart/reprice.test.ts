import { describe, expect, it } from 'vitest';
import type { CartLine } from './cart';
import { isMenuPriceRefusal, repriceLines, type RepriceDish } from './reprice';

const dish: RepriceDish = {
  id: 5,
  price: 210,
  variants: [{ id: 2, price: 260 }],
  prices: [
    { id: 1, location_id: 7, variant_id: 0, channel: 'delivery', price: 550 },
    { id: 2, location_id: 8, variant_id: 0, channel: 'takeaway', price: 999 },
  ],
  addon_groups: [{ options: [{ name: 'Extra mint', price: 30 }] }],
};

const line = (over: Partial<CartLine>): CartLine => ({
  cart_item_id: 'x',
  menu_item_id: 5,
  name: 'Mojito',
  unit_price: 500,
  quantity: 2,
  hsn_sac_code: '996331',
  dietary_type: 'vegan',
  ...over,
});

describe('repriceLines', () => {
  it.each([
    ['the outlet’s row for the channel', line({}), 'delivery', 550],
    ['the variant’s own price without a row', line({ variant_id: 2 }), 'delivery', 260],
    ['the base price on a channel without a row', line({}), 'dine_in', 210],
    ['not another outlet’s row', line({}), 'takeaway', 210],
  ])('takes %s', (_why, l, channel, want) => {
    const { lines, changed } = repriceLines([l], [dish], 7, channel);
    expect(lines[0].unit_price).toBe(want);
    expect(lines[0].quantity).toBe(2);
    expect(changed).toBe(1);
  });

  it('re-prices add-ons by name and leaves lines already right, or of unknown dishes, alone', () => {
    const stale = line({
      unit_price: 550,
      selected_addons: [
        { id: 1, name: 'Extra mint', price: 25 },
        { id: 9, name: 'Note only', price: 0 },
      ],
    });
    const right = line({ cart_item_id: 'y', unit_price: 550 });
    const unknown = line({ cart_item_id: 'z', menu_item_id: 99, unit_price: 1 });
    const { lines, changed } = repriceLines([stale, right, unknown], [dish], 7, 'delivery');
    expect(changed).toBe(1);
    expect(lines[0].selected_addons).toEqual([
      { id: 1, name: 'Extra mint', price: 30 },
      { id: 9, name: 'Note only', price: 0 },
    ]);
    expect(lines[1]).toBe(right);
    expect(lines[2]).toBe(unknown);
  });

  it('tells the server’s price refusal from other refusals', () => {
    expect(
      isMenuPriceRefusal(
        'items[0].unit_price: ₹500.00 is not the menu price of ₹550.00; a manager must approve a price change',
      ),
    ).toBe(true);
    expect(isMenuPriceRefusal("A manager's PIN is needed for a discount above 10%")).toBe(false);
  });
});
