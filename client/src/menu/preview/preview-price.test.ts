import { describe, expect, it } from 'vitest';
import { ruledPrice, storedPrice } from './preview-price';

describe('preview prices', () => {
  it.each([
    [349, '1', 'delivery', 401.35, 'Standard'],
    [349, '2', 'delivery', 501.69, 'Airport Rule'],
    [349, '2', 'dine_in', 436.25, 'Airport Rule'],
    [450, '2', 'delivery', 646.88, 'Airport Rule'],
    [349, '1', 'takeaway', 349, 'Standard'],
    [349, '3', 'website', 349, 'Standard'],
    [349, '3', 'delivery', 401.35, 'Standard'],
  ])(
    'the demo rule prices ₹%d at outlet %s on %s at %d (%s)',
    (base, outlet, channel, price, source) =>
      expect(ruledPrice(base, outlet, channel)).toEqual({ price, source }),
  );

  const dish = {
    id: 7,
    price: 349,
    variants: [
      { id: 71, name: 'Half', price: 220, is_default: 0 },
      { id: 72, name: 'Full', price: 349, is_default: 1 },
    ],
  };
  const row = (variant_id: number, location_id: number, channel: string, price: number) => ({
    item_id: 7,
    variant_id,
    location_id,
    channel,
    price,
  });

  it.each([
    ['the dish row of the outlet and channel', [row(0, 4, 'delivery', 389)], 389, 'Outlet Price'],
    [
      'the default variant row when the dish has none',
      [row(72, 4, 'delivery', 399)],
      399,
      'Outlet Price',
    ],
    [
      'the dish row over the variant row',
      [row(72, 4, 'delivery', 399), row(0, 4, 'delivery', 389)],
      389,
      'Outlet Price',
    ],
    ['the base price for another variant only', [row(71, 4, 'delivery', 250)], 349, 'Standard'],
    ['the base price for another outlet', [row(0, 5, 'delivery', 389)], 349, 'Standard'],
    ['the base price for another channel', [row(0, 4, 'dine_in', 389)], 349, 'Standard'],
    ['the base price without rows', [], 349, 'Standard'],
  ])('takes %s', (_, rows, price, source) =>
    expect(storedPrice(dish, '4', 'delivery', rows)).toEqual({ price, source }),
  );
});
