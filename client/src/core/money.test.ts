// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { formatIndianNumber, formatRupees, roundMoney } from './money';

describe('money', () => {
  it.each([
    [1312.2 * 0.025, 32.8], // stored just below the tie: x*100 rounding would give 32.81
    [25 * 0.025, 0.63], // exact tie rounds away from zero
    [0.05 / 2, 0.03],
    [-0.625, -0.63],
    [2.675, 2.67], // stored as 2.67499999…
    [1.005, 1],
    [-0.001, 0],
    [100, 100],
  ])('roundMoney(%d) = %d', (x, expected) => {
    expect(Object.is(roundMoney(x), expected)).toBe(true);
  });

  it.each([
    [0, '₹0.00'],
    [1234567.5, '₹1234567.50'],
    [0.625, '₹0.63'],
  ])('formatRupees(%d) = %s', (x, text) => expect(formatRupees(x)).toBe(text));

  it.each([
    [0, '0.00'],
    [999, '999.00'],
    [1000, '1,000.00'],
    [123456.785, '1,23,456.79'],
    [12345678.9, '1,23,45,678.90'],
    [-1234567, '-12,34,567.00'],
  ])('formatIndianNumber(%d) = %s', (x, text) => expect(formatIndianNumber(x)).toBe(text));
});
