// @vitest-environment node
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { cartArb, clientBill } from './bill-carts';
import { oracleBill } from './bill-oracle';

describe('the bill against an exact oracle of the rounding rule', () => {
  it('agrees to the paisa on 10,000 random carts', () => {
    fc.assert(
      fc.property(cartArb, (cart) => {
        const want = oracleBill(cart.lines, cart.discount, cart.charge);
        expect(clientBill(cart)).toEqual({
          subtotal: want.subtotal,
          discount: want.discount,
          cgst: want.cgst,
          sgst: want.sgst,
          tax: want.tax,
          total: want.total,
        });
      }),
      { numRuns: 10_000, seed: 20261216 },
    );
  });

  it.each([
    ['₹1,312.20 taxable gives 32.80 a half', 131_220n, 3_280n],
    ['₹25 taxable gives 0.63 a half', 2_500n, 63n],
    ['₹0.20 taxable gives 0.01 a half (0.005 exactly is a tie)', 20n, 1n],
  ])('oracle edge: %s', (_name, taxable, half) => {
    const bill = oracleBill(
      [{ unitPaise: taxable, addonPaise: [], quantity: 1n }],
      { kind: 'none' },
      0n,
    );
    expect(bill.cgst).toBe(half);
  });
});
