// @vitest-environment node
import { describe, expect, it } from 'vitest';
import shared from '../../../testdata/bill_cases.json';
import { billOf, type BillAmounts } from './bill';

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
