import { formatIndianNumber } from '@/core/money';

/** "₹" and the amount in Indian digit grouping: 845000 → ₹8,45,000; paise only when present. */
export function inr(x: number): string {
  const whole = Number.isInteger(x);
  return `₹${formatIndianNumber(x, whole ? 0 : 2)}`;
}
