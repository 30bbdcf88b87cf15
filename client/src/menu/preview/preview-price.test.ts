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

  const row = (variant_id: number, location_id: number, channel: string, price: number) => ({
    id: 1,
    variant_id,
    location_id,
    channel,
    price,
  });
  const dish = (prices: ReturnType<typeof row>[]) => ({
    price: 349,
    variants: [{ id: 72, name: 'Full', price: 349, is_default: 1 }],
    prices,
  });

  it.each([
    ['the dish row of the outlet and channel', [row(0, 4, 'delivery', 389)], 389, 'Outlet Price'],
    ['the base price for a variant row only', [row(72, 4, 'delivery', 399)], 349, 'Standard'],
    ['the base price for another outlet', [row(0, 5, 'delivery', 389)], 349, 'Standard'],
    ['the base price for another channel', [row(0, 4, 'dine_in', 389)], 349, 'Standard'],
    ['the base price without rows', [], 349, 'Standard'],
  ])('takes %s', (_, rows, price, source) =>
    expect(storedPrice(dish(rows), '4', 'delivery')).toEqual({ price, source }),
  );
});
