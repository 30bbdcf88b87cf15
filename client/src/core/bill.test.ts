// @vitest-environment node
import { describe, expect, it } from 'vitest';
import shared from '../../../testdata/bill_cases.json';
import { billOf, creditShare, takenLineAmount, type BillAmounts } from './bill';

interface BillCase {
  name: string;
  subtotal: number;
  discount: number;
  charge: number;
  expect: BillAmounts;
}

// The server's domain tests read the same file: a change to the bill rule on one side only
// fails one of the two suites.
const golden = shared as { cases: BillCase[] };

describe('billOf against the shared bill cases', () => {
  it('has cases to check', () => {
    expect(golden.cases.length).toBeGreaterThan(10);
  });

  it.each(golden.cases.map((c) => [c.name, c] as const))('%s', (_name, c) => {
    expect(billOf(c.subtotal, c.discount, c.charge)).toEqual(c.expect);
  });
});

// The server issues credit notes by the same rule; these are its domain cases in rupees.
describe('creditShare', () => {
  const invoice = { taxable: 700, cgst: 17.5, sgst: 17.5, igst: 0, total: 735 };
  const none = { taxable: 0, cgst: 0, sgst: 0, igst: 0, total: 0 };

  it('takes the lines’ share of each amount, rounded to the paisa', () => {
    expect(creditShare(invoice, none, 200, 700, false)).toEqual({
      taxable: 200,
      cgst: 5,
      sgst: 5,
      igst: 0,
      total: 210,
    });
    // A third of ₹17.50 is 583.33 paise: 583.
    const third = creditShare({ ...invoice, taxable: 300, total: 335 }, none, 100, 300, false);
    expect(third.cgst).toBe(5.83);
  });

  it('takes exactly what is left with the last lines, so the notes add up to the invoice', () => {
    const one = creditShare(invoice, none, 200, 700, false);
    const rest = creditShare(invoice, one, 500, 700, true);
    expect(rest).toEqual({ taxable: 500, cgst: 12.5, sgst: 12.5, igst: 0, total: 525 });
  });

  it('never takes more than the earlier notes left', () => {
    const most = { taxable: 690, cgst: 17.5, sgst: 17.5, igst: 0, total: 725 };
    expect(creditShare(invoice, most, 200, 700, false)).toEqual({
      taxable: 10,
      cgst: 0,
      sgst: 0,
      igst: 0,
      total: 10,
    });
  });

  it('counts a refunded line as whole paise per unit', () => {
    expect(takenLineAmount(100, 3, 2)).toBe(66.66);
    expect(takenLineAmount(700, 2, 1)).toBe(350);
  });
});
