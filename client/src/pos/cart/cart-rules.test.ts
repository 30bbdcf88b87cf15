import { describe, expect, it } from 'vitest';
import type { HeldOrder } from './cart';
import { loadHeldOrders, saveHeldOrders, kHeldOrdersKey } from './held-orders';
import { changeDue, quickAmounts } from './settlement';

describe('quickAmounts', () => {
  it.each([
    [1377.8, [1378, 1400, 2000]],
    [532.83, [533, 550, 600, 1000, 2000]],
    [450, [450, 500, 1000, 2000]],
    [0, [0, 50, 100, 500, 1000, 2000]],
  ])('%d → %j', (total, expected) => {
    expect(quickAmounts(total)).toEqual(expected);
  });

  it('gives change to the paisa', () => {
    expect(changeDue(2000, 1377.8)).toBe(622.2);
    expect(changeDue(1378, 1377.8)).toBe(0.2);
    expect(changeDue(1377, 1377.8)).toBe(0);
  });
});

describe('held orders storage', () => {
  const held = { id: 'HOLD-000001', cart: [], customer_name: 'Guest' } as unknown as HeldOrder;

  it('survives a reload and tolerates junk', () => {
    saveHeldOrders([held]);
    expect(loadHeldOrders()).toEqual([held]);
    localStorage.setItem(kHeldOrdersKey, '{not json');
    expect(loadHeldOrders()).toEqual([]);
    localStorage.setItem(kHeldOrdersKey, JSON.stringify([held, 5, { id: 7 }]));
    expect(loadHeldOrders()).toEqual([held]);
  });
});
