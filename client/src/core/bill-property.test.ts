// @vitest-environment node
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { billOf, discountOn, linesSubtotal, type BillLine, type DiscountType } from './bill';
import { exactPaise, oracleBill, type OracleDiscount, type OracleLine } from './bill-oracle';

const paise = (max: number) => fc.bigInt({ min: 0n, max: BigInt(max) });

const lineArb = fc.record({
  unitPaise: fc.bigInt({ min: 1n, max: 500_000n }),
  addonPaise: fc.array(paise(50_000), { maxLength: 3 }),
  quantity: fc.bigInt({ min: 1n, max: 20n }),
});

const discountArb: fc.Arbitrary<OracleDiscount> = fc.oneof(
  fc.constant({ kind: 'none' } as const),
  paise(2_000_000).map((p) => ({ kind: 'flat', paise: p }) as const),
  fc
    .integer({ min: 0, max: 10_000 })
    .map((bp) => ({ kind: 'percentage', percent: bp / 100 }) as const),
);

const cartArb = fc.record({
  lines: fc.array(lineArb, { minLength: 1, maxLength: 8 }),
  discount: discountArb,
  charge: paise(100_000),
});

const rupees = (p: bigint) => Number(p) / 100;

describe('the bill against an exact oracle of the rounding rule', () => {
  it('agrees to the paisa on 10,000 random carts', () => {
    fc.assert(
      fc.property(cartArb, ({ lines, discount, charge }) => {
        const billLines: BillLine[] = lines.map((l: OracleLine) => ({
          unit_price: rupees(l.unitPaise),
          quantity: Number(l.quantity),
          selected_addons: l.addonPaise.map((a) => ({ price: rupees(a) })),
        }));
        const subtotal = linesSubtotal(billLines);
        const type: DiscountType = discount.kind;
        const value =
          discount.kind === 'flat'
            ? rupees(discount.paise)
            : discount.kind === 'percentage'
              ? discount.percent
              : 0;
        const bill = billOf(subtotal, discountOn(subtotal, type, value), rupees(charge));
        const want = oracleBill(lines, discount, charge);
        expect({
          subtotal: exactPaise(subtotal),
          discount: exactPaise(bill.discount),
          cgst: exactPaise(bill.cgst),
          sgst: exactPaise(bill.sgst),
          tax: exactPaise(bill.tax),
          total: exactPaise(bill.total),
        }).toEqual({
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
