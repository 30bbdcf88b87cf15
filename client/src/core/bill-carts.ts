/**
 * Random carts for the bill's property tests (never imported by the app): whole-paise prices,
 * add-ons, quantities, flat and percentage discounts and charges, and what the client's bill
 * makes of one, in paise.
 */
import fc from 'fast-check';
import { billOf, discountOn, linesSubtotal, type BillLine, type DiscountType } from './bill';
import { exactPaise, type OracleDiscount, type OracleLine } from './bill-oracle';

export interface Cart {
  lines: OracleLine[];
  discount: OracleDiscount;
  charge: bigint;
}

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

export const cartArb: fc.Arbitrary<Cart> = fc.record({
  lines: fc.array(lineArb, { minLength: 1, maxLength: 8 }),
  discount: discountArb,
  charge: paise(100_000),
});

export const rupees = (p: bigint) => Number(p) / 100;

/** The cart's lines as the till holds them, in rupees. */
export function billLines(cart: Cart): BillLine[] {
  return cart.lines.map((l) => ({
    unit_price: rupees(l.unitPaise),
    quantity: Number(l.quantity),
    selected_addons: l.addonPaise.map((a) => ({ price: rupees(a) })),
  }));
}

/** The client's bill of the cart, each figure in paise of its exact value. */
export function clientBill(cart: Cart) {
  const subtotal = linesSubtotal(billLines(cart));
  const { discount } = cart;
  const type: DiscountType = discount.kind;
  const value =
    discount.kind === 'flat'
      ? rupees(discount.paise)
      : discount.kind === 'percentage'
        ? discount.percent
        : 0;
  const bill = billOf(subtotal, discountOn(subtotal, type, value), rupees(cart.charge));
  return {
    subtotal: exactPaise(subtotal),
    discount: exactPaise(bill.discount),
    cgst: exactPaise(bill.cgst),
    sgst: exactPaise(bill.sgst),
    tax: exactPaise(bill.tax),
    total: exactPaise(bill.total),
  };
}
