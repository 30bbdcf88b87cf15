import { roundMoney } from '@/core/money';

/**
 * Quick cash amounts for a grand total: the next whole rupee, the next multiple of 50 and of
 * 100 (50 and 100 when those give 0), then 500, 1000 and 2000; only values not below the total,
 * first of equals kept, in that order.
 */
export function quickAmounts(total: number): number[] {
  const candidates = [
    Math.ceil(total),
    Math.ceil(total / 50) * 50 || 50,
    Math.ceil(total / 100) * 100 || 100,
    500,
    1000,
    2000,
  ];
  const out: number[] = [];
  for (const v of candidates) if (v >= total && !out.includes(v)) out.push(v);
  return out;
}

/** Cash text as typed; anything that is not a number counts as 0. */
export function tenderedAmount(text: string): number {
  const n = Number(text);
  return Number.isFinite(n) ? n : 0;
}

export function changeDue(tendered: number, total: number): number {
  return Math.max(0, roundMoney(tendered - total));
}
